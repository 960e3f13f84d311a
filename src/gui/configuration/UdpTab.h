#pragma once

#include "gui/configuration/ConfigurationPage.h"
#include "language/MessageTables.h"
#include "settings/SetupFields.h"
#include "settings/SetupSender.h"

#include <QWidget>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The tab "UDP" of the configuration window (page TabSheet3): sends a terminal its network
// parameters in one broadcast datagram and shows the result in the status line
// lbBroadCast. Nothing of it is stored; the checks and the packet are in
// settings/NetworkSetup.h. As a page of the window it loads and saves no setting.
class UdpTab : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    // messages: the tables of the language in force, for the status line.
    explicit UdpTab(const MessageTables& messages, QWidget* parent = nullptr);

    void LoadSettings(const SettingsFields&) override {}
    void SaveSettings(SettingsFields&) override {}
    bool Changed() const override { return false; }

    // The defaults of an activation; terminalPort is the text of the settings tab's
    // edPorta. The wireless name and password keep their text.
    void SetDefaults(const QString& terminalPort);
    SetupFields fields() const;

    // Checks the fields and, when they pass, sends the setup packet, waits (window events
    // go on) and reports it; a failed check only shows its message.
    void btBroadClick();
    // The user chose the computer address at index in cbIPRemoto.
    void cbIPRemotoSelect(int index);

    // This computer's addresses as netsetup::ListLocalAddresses gives them; tests replace it.
    std::function<std::string()> LocalAddresses;
    // Sends the packet; tests point it at a port of their own.
    SetupSender Sender;
    // How long the press waits after sending before it reports success.
    int BroadcastWaitMs = 2000;

    // Empties the status line (it speaks of the last press only while the tab stays in view).
    void ClearStatus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMessage(int entry);
    void edMacEdited(const QString& text);

    const MessageTables& messages_;

    QLabel* lbMac;
    QLineEdit* edMac;
    QLabel* lbIPLocal;
    QLineEdit* edIPLocal;
    QLabel* lbPortaLocal;
    QLineEdit* edPortaLocal;
    QLabel* lbIPRemoto;
    QComboBox* cbIPRemoto;
    QLabel* lbPortaRemota;
    QLineEdit* edPortaRemota;
    QLabel* lbMask;
    QLineEdit* edMask;
    QLabel* lbGateway;
    QLineEdit* edGateway;
    QLabel* lbSSID;
    QLineEdit* edSSID;
    QLabel* lbChave;
    QLineEdit* edSenha;
    QPushButton* btBroad;
    QLabel* lbBroadCast;
};
