#pragma once

#include "ProductList.h"
#include "SearchClient.h"

#include <QFileDialog>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

// The window of the external search program (module PlinvardTCP): connection settings,
// the manual reply panel and the status bar, over a SearchClient and the product list.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAutomaticWidth = 290;
    static constexpr int kPanelWidth = 346;
    static constexpr int kHeight = 280;

    // programFolder ends with "/"; the product file named by edTabela is read from it once,
    // here, or from the file chosen in OpenDialog1 when it is missing.
    explicit TForm1(const QString& programFolder, QWidget* parent = nullptr);
    ~TForm1() override;

    void btIniciaClick();
    void btFecharClick();
    void CheckBox1Click();
    void Button1Click();
    void SpeedButton1Click();

    brevindo::SearchClient& client() { return client_; }
    const brevindo::ProductList& products() const { return products_; }
    // The text of status bar panel 0, 1 or 2.
    QString StatusPanel(int index) const;

    QToolButton* SpeedButton1;
    QCheckBox* CheckBox1;
    QLineEdit* edIP;
    QLineEdit* edPorta;
    QLineEdit* edTabela;
    QPushButton* btInicia;
    QPushButton* btFechar;
    QFrame* Panel1;
    QLineEdit* edCodigo;
    QLineEdit* edDesc;
    QLineEdit* edPreco;
    QLineEdit* edObs;
    QPushButton* Button1;
    QStatusBar* StatusBar1;
    QFileDialog OpenDialog1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLook();
    void loadProducts();
    void showButtons();

    QString programFolder_;
    brevindo::ProductList products_;
    brevindo::SearchClient client_;
    QLabel* panels_[3];
};
