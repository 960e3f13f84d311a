/*
 * Edits the web console's settings as one form and carries them between the boxes and
 * SettingsFields. showFields fills the boxes and putFields reads them back, so a key added to one
 * must be added to the other. The check box and the token pass through servicebox helpers, while
 * the port and the addresses travel as plain text, unchecked here.
 */
#include "gui/configuration/ConsolePage.h"

#include "gui/WidgetText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

using gui::design;
using gui::text;

// Enough for 65535, the highest TCP port.
constexpr int PortDigits = 5;

QCheckBox* checkBox(QWidget* page) {
    auto* box = new QCheckBox(page);
    box->setObjectName(QStringLiteral("ckConsoleAtivo"));
    box->setText(design("Console web ligado"));
    return box;
}

} // namespace

// The check box is made in the initializer list because ativo_ is bound to it there; this relies
// on ckConsoleAtivo being declared before ativo_. The token's box does not exist yet, so token_
// starts on null.
ConsolePage::ConsolePage(QWidget* parent)
    : QWidget(parent), ckConsoleAtivo(checkBox(this)),
      ativo_(ckConsoleAtivo, settings::keys::ConsoleAtivo), token_(nullptr) {
    setObjectName(QStringLiteral("tsConsole"));
    QFormLayout* form = servicebox::Form(this);
    form->addRow(ckConsoleAtivo);
    edConsolePorta = servicebox::AddEdit(form, lbConsolePorta, "lbConsolePorta", "Porta",
                                         "edConsolePorta", PortDigits);
    edConsolePermitidos = servicebox::AddEdit(form, lbConsolePermitidos, "lbConsolePermitidos",
                                              "Endere\xe7os sem token", "edConsolePermitidos", 0);
    edConsolePermitidos->setToolTip(
        design("Endere\xe7os IP servidos sem o token, separados por v\xedrgula."));
    edConsoleToken =
        servicebox::AddEdit(form, lbConsoleToken, "lbConsoleToken", "Token", "edConsoleToken", 0);
    edConsoleToken->setToolTip(design("Vazio: o token gravado \xe9 mantido."));
    // Binds token_ to the real box; showFields and putFields both go through it, so this must stay
    // in the constructor.
    token_ = servicebox::Secret(edConsoleToken);
}

void ConsolePage::showFields(const SettingsFields& f) {
    ativo_.show(f.ckConsoleAtivo);
    servicebox::Show(edConsolePorta, f.edConsolePorta);
    servicebox::Show(edConsolePermitidos, f.edConsolePermitidos);
    token_.show(f.edConsoleToken);
}

void ConsolePage::putFields(SettingsFields& f) const {
    f.ckConsoleAtivo = ativo_.value();
    f.edConsolePorta = text(edConsolePorta);
    f.edConsolePermitidos = text(edConsolePermitidos);
    f.edConsoleToken = token_.value();
}
