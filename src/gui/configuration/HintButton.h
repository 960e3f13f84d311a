#pragma once

#include <QToolButton>

// A button captioned by its hint: the language files give the screen editor's buttons a
// hint only ("Novo" / "New" / "Nuevo" ...), so the caption follows every hint that is set.
class HintButton : public QToolButton {
    Q_OBJECT
public:
    HintButton(const char* name, const QString& hint, QWidget* parent);

protected:
    bool event(QEvent* event) override;
};
