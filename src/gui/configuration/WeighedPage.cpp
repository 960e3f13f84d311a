/*
 * Builds the settings page for weighed labels and moves its three values between the widgets and a
 * SettingsFields. The constructor creates the check box and both edits, showFields fills them from
 * a record and putFields writes them back. A setting added to one of these two methods needs its
 * counterpart in the other, or it is lost on the way.
 */
#include "gui/configuration/WeighedPage.h"

#include "gui/WidgetText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

using gui::design;
using gui::text;

// A label has 13 digits: one letter each.
constexpr int LayoutLetters = 13;
// Prefixes of up to 12 digits, a few of them: a line of ordinary length.
constexpr int PrefixLength = 80;

QCheckBox* checkBox(QWidget* page) {
    auto* box = new QCheckBox(page);
    box->setObjectName(QStringLiteral("ckBalancaAtivo"));
    // The literal is split after \xe7 because a hex escape takes in every hex digit that follows,
    // and the next letter, a, is one.
    box->setText(design("Ler etiquetas de balan\xe7"
                        "a"));
    return box;
}

} // namespace

// ativo_ is built from the pointer in ckBalancaAtivo, so the class must keep declaring the check
// box first: members are initialised in declaration order.
WeighedPage::WeighedPage(QWidget* parent)
    : QWidget(parent), ckBalancaAtivo(checkBox(this)),
      ativo_(ckBalancaAtivo, settings::keys::BalancaAtivo) {
    setObjectName(QStringLiteral("tsBalanca"));
    QFormLayout* form = servicebox::Form(this);
    form->addRow(ckBalancaAtivo);
    edBalancaPrefixos = servicebox::AddEdit(form, lbBalancaPrefixos, "lbBalancaPrefixos",
                                            "Prefixos", "edBalancaPrefixos", PrefixLength);
    edBalancaPrefixos->setToolTip(
        design("D\xedgitos iniciais das etiquetas, separados por v\xedrgula (20,21,22)."));
    edBalancaLayout = servicebox::AddEdit(form, lbBalancaLayout, "lbBalancaLayout", "Layout",
                                          "edBalancaLayout", LayoutLetters);
    edBalancaLayout->setToolTip(design("Uma letra por d\xedgito: C c\xf3"
                                       "digo, P pre\xe7o, "
                                       "W peso, X n\xe3o lido, D d\xedgito verificador."));
}

void WeighedPage::showFields(const SettingsFields& f) {
    ativo_.show(f.ckBalancaAtivo);
    servicebox::Show(edBalancaPrefixos, f.edBalancaPrefixos);
    servicebox::Show(edBalancaLayout, f.edBalancaLayout);
}

void WeighedPage::putFields(SettingsFields& f) const {
    f.ckBalancaAtivo = ativo_.value();
    f.edBalancaPrefixos = text(edBalancaPrefixos);
    f.edBalancaLayout = text(edBalancaLayout);
}
