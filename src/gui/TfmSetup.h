#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// The language question of the first start (form fmSetup): a list of the three languages
// with none chosen and an OK button. It cannot be closed any other way, so every answer
// is a language.
class TfmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmSetup(QWidget* parent = nullptr);

    // The chosen language code: 0 until OK is pressed, then 10 for English, 11 for Spanish
    // and 9 for Portuguese or no choice.
    int LanguageCode() const { return languageCode_; }

    void BitBtn1Click();

    QComboBox* comboBox() const { return cbLanguage_; }
    QPushButton* okButton() const { return BitBtn1_; }

    // Escape and the window manager's close do nothing: the dialog has no close box.
    void reject() override {}

private:
    QLabel* lbLanguage_;
    QComboBox* cbLanguage_;
    QPushButton* BitBtn1_;
    int languageCode_ = 0;
};
