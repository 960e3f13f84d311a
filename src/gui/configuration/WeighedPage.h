#pragma once

#include "gui/configuration/ServiceFieldBoxes.h"
#include "settings/Settings.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

// The weighed labels' page of the settings tab (tsBalanca): the [Balanca] keys, whether the
// labels are read, the leading digits that mark them and the meaning of their 13 digits.
class WeighedPage : public QWidget {
    Q_OBJECT
public:
    explicit WeighedPage(QWidget* parent = nullptr);

    void showFields(const SettingsFields& f);
    void putFields(SettingsFields& f) const;

private:
    QCheckBox* ckBalancaAtivo;
    QLabel* lbBalancaPrefixos;
    QLineEdit* edBalancaPrefixos;
    QLabel* lbBalancaLayout;
    QLineEdit* edBalancaLayout;

    servicebox::Switch ativo_;
};
