#pragma once

#include "gui/configuration/ServiceFieldBoxes.h"
#include "settings/Settings.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

// The web console's page of the settings tab (tsConsole): the [Console] keys, on or off,
// its port, the addresses served without the token and the token itself, which is never
// shown (only a typed one is saved).
class ConsolePage : public QWidget {
    Q_OBJECT
public:
    explicit ConsolePage(QWidget* parent = nullptr);

    void showFields(const SettingsFields& f);
    void putFields(SettingsFields& f) const;

private:
    QCheckBox* ckConsoleAtivo;
    QLabel* lbConsolePorta;
    QLineEdit* edConsolePorta;
    QLabel* lbConsolePermitidos;
    QLineEdit* edConsolePermitidos;
    QLabel* lbConsoleToken;
    QLineEdit* edConsoleToken;

    servicebox::Switch ativo_;
    servicebox::Secret token_;
};
