#include "gui/configuration/QueryLogPage.h"

#include "gui/WidgetText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

using gui::design;
using gui::text;

// The query log keeps its rows for at most 99999 days: a box of five digits.
constexpr int DaysDigits = 5;
constexpr int PortDigits = 5;

QCheckBox* checkBox(QWidget* page, const char* name, const char* caption) {
    auto* box = new QCheckBox(page);
    box->setObjectName(QLatin1String(name));
    box->setText(design(caption));
    return box;
}

} // namespace

QueryLogPage::QueryLogPage(QWidget* parent)
    : QWidget(parent),
      ckRegistroAtivo(checkBox(this, "ckRegistroAtivo", "Registrar as consultas (Consultas.db)")),
      cbRegistroDriver(new QComboBox(this)), ativo_(ckRegistroAtivo, settings::keys::RegistroAtivo),
      driver_(cbRegistroDriver, {"QSQLITE", "QPSQL"}, 0), senha_(nullptr) {
    setObjectName(QStringLiteral("tsRegistro"));
    QFormLayout* form = servicebox::Form(this);
    form->addRow(ckRegistroAtivo);
    edRegistroDias = servicebox::AddEdit(form, lbRegistroDias, "lbRegistroDias", "Dias guardados",
                                         "edRegistroDias", DaysDigits);

    lbRegistroDriver = new QLabel(this);
    lbRegistroDriver->setObjectName(QStringLiteral("lbRegistroDriver"));
    lbRegistroDriver->setText(design("Enviar tamb\xe9m para"));
    cbRegistroDriver->setObjectName(QStringLiteral("cbRegistroDriver"));
    cbRegistroDriver->addItems(
        {design("Nenhum lugar (QSQLITE)"), design("PostgreSQL da rede (QPSQL)")});
    lbRegistroDriver->setBuddy(cbRegistroDriver);
    form->addRow(lbRegistroDriver, cbRegistroDriver);

    edRegistroServidor = servicebox::AddEdit(form, lbRegistroServidor, "lbRegistroServidor",
                                             "Servidor", "edRegistroServidor", 0);
    edRegistroPorta = servicebox::AddEdit(form, lbRegistroPorta, "lbRegistroPorta", "Porta",
                                          "edRegistroPorta", PortDigits);
    edRegistroPorta->setToolTip(design("Vazio: 5432."));
    edRegistroBase = servicebox::AddEdit(form, lbRegistroBase, "lbRegistroBase", "Base de dados",
                                         "edRegistroBase", 0);
    edRegistroUsuario = servicebox::AddEdit(form, lbRegistroUsuario, "lbRegistroUsuario",
                                            "Usu\xe1rio", "edRegistroUsuario", 0);
    edRegistroSenha = servicebox::AddEdit(form, lbRegistroSenha, "lbRegistroSenha", "Senha",
                                          "edRegistroSenha", 0);
    edRegistroSenha->setToolTip(design("Vazio: a senha gravada \xe9 mantida."));
    senha_ = servicebox::Secret(edRegistroSenha);
    edRegistroLoja =
        servicebox::AddEdit(form, lbRegistroLoja, "lbRegistroLoja", "Loja", "edRegistroLoja", 0);
    edRegistroLoja->setToolTip(design("Nome desta loja na tabela da rede; vazio: o nome "
                                      "deste computador."));
    // An empty name is the machine's host name: the box says which.
    edRegistroLoja->setPlaceholderText(QHostInfo::localHostName());
}

void QueryLogPage::showFields(const SettingsFields& f) {
    ativo_.show(f.ckRegistroAtivo);
    servicebox::Show(edRegistroDias, f.edRegistroDias);
    driver_.show(f.cbRegistroDriver);
    servicebox::Show(edRegistroServidor, f.edRegistroServidor);
    servicebox::Show(edRegistroPorta, f.edRegistroPorta);
    servicebox::Show(edRegistroBase, f.edRegistroBase);
    servicebox::Show(edRegistroUsuario, f.edRegistroUsuario);
    senha_.show(f.edRegistroSenha);
    servicebox::Show(edRegistroLoja, f.edRegistroLoja);
}

void QueryLogPage::putFields(SettingsFields& f) const {
    f.ckRegistroAtivo = ativo_.value();
    f.edRegistroDias = text(edRegistroDias);
    f.cbRegistroDriver = driver_.value();
    f.edRegistroServidor = text(edRegistroServidor);
    f.edRegistroPorta = text(edRegistroPorta);
    f.edRegistroBase = text(edRegistroBase);
    f.edRegistroUsuario = text(edRegistroUsuario);
    f.edRegistroSenha = senha_.value();
    f.edRegistroLoja = text(edRegistroLoja);
}
