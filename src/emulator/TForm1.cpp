/*
 * Runs a small window that lets a product list answer search requests arriving over TCP. The
 * address and port fields feed the client when it is started, and the client's signals come back
 * to set the buttons and the status panels. In automatic mode the client answers by itself and the
 * window only shows the connection state and dropped requests. In manual mode the request lands in
 * the code field, and the user completes and sends the reply. The widgets must exist before
 * signals are connected and products loaded, since both use them.
 */
#include "TForm1.h"

#include "Cp1252.h"
#include "ManualReply.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

using brevindo::ConnectionStatus;

namespace {

// Shared by buildLook and resizeEvent, so that Panel1 ends where the status bar begins: at the
// start height of 280 both use y = 258.
constexpr int kStatusHeight = 22;

// Why the product file at path did not load, in the window's language (the system's own
// words for an open that fails).
QString WhyNotLoaded(const QString& path) {
    // Called after a load has failed. The checks go from the broadest cause to the narrowest, and
    // the file is opened again only to obtain the system's error text.
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral("o arquivo não existe");
    }
    if (!info.isFile()) {
        return QStringLiteral("não é um arquivo comum");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return file.errorString();
    }
    // Reached by elimination: the file exists, is a regular file and opens, which leaves the size
    // limit as the cause to name.
    return QStringLiteral("tem mais de %1 bytes").arg(brevindo::ProductList::MaxFileBytes);
}

// Puts a 16-pixel caption directly above a 22-pixel field, 38 pixels in all: y = 44 gives a field
// from 60 to 82. Both belong to parent; only the field is returned, as the caption is not changed
// later.
QLineEdit* labelledEdit(QWidget* parent, const QString& label, const QString& text, int x, int y,
                        int width) {
    auto* caption = new QLabel(label, parent);
    caption->setGeometry(x, y, width, 16);
    auto* edit = new QLineEdit(text, parent);
    edit->setGeometry(x, y + 16, width, 22);
    return edit;
}

} // namespace

// client_ keeps a reference to products_, so products_ must stay declared before client_ in the
// class: members are built in that order and destroyed in reverse.
TForm1::TForm1(const QString& programFolder, QWidget* parent)
    : QWidget(parent), OpenDialog1(this), programFolder_(programFolder), client_(products_) {
    buildLook();
    connect(&client_, &brevindo::SearchClient::statusChanged, this,
            [this](ConnectionStatus status) { panels_[1]->setText(brevindo::StatusText(status)); });
    connect(&client_, &brevindo::SearchClient::buttonsChanged, this, &TForm1::showButtons);
    connect(&client_, &brevindo::SearchClient::requestDropped, this, [this](qint64 bytes) {
        panels_[2]->setText(QStringLiteral("Pedido de %1 bytes descartado (máximo %2)")
                                .arg(bytes)
                                .arg(brevindo::SearchClient::kMaxRequest));
    });
    // Arrives only while automatic replies are off. The text keeps its slot prefix, because
    // Button1Click passes the whole field to BuildManualReply; a newer request replaces the one
    // shown.
    connect(&client_, &brevindo::SearchClient::manualRequest, this,
            [this](const std::string& request) {
                edCodigo->setText(brevindo::cp1252::toUnicode(request));
            });
    connect(btInicia, &QPushButton::clicked, this, &TForm1::btIniciaClick);
    connect(btFechar, &QPushButton::clicked, this, &TForm1::btFecharClick);
    // clicked fires on a user's click but not on setChecked, so a change made in code would leave
    // the client's mode and the window width as they were.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    // Comes last because it may run a modal dialog inside this constructor, before the window is
    // shown.
    loadProducts();
}

TForm1::~TForm1() = default;

void TForm1::buildLook() {
    setWindowTitle(QStringLiteral("Plinvard"));

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setToolTip(QStringLiteral("Pasta do programa"));
    SpeedButton1->setGeometry(252, 8, 28, 28);
    CheckBox1 = new QCheckBox(QStringLiteral("Automático"), this);
    // Matches the client's initial automatic mode; CheckBox1Click does not run for this call, so
    // the two defaults must agree.
    CheckBox1->setChecked(true);
    CheckBox1->setGeometry(10, 12, 160, 20);
    edIP =
        labelledEdit(this, QStringLiteral("Endereço IP"), QStringLiteral("127.0.0.1"), 10, 44, 170);
    edPorta = labelledEdit(this, QStringLiteral("Porta"), QStringLiteral("5050"), 190, 44, 90);
    edTabela =
        labelledEdit(this, QStringLiteral("Arquivo"), QStringLiteral("Produtos.txt"), 10, 92, 270);
    btInicia = new QPushButton(QStringLiteral("Iniciar"), this);
    btInicia->setGeometry(10, 150, 130, 30);
    btFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btFechar->setGeometry(150, 150, 130, 30);
    // No buttonsChanged signal has arrived yet, so the state that showButtons would set for an
    // idle client is set by hand.
    btFechar->setEnabled(false);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    // The panel starts at the right edge of the narrow window, so it comes into view only when
    // CheckBox1Click widens the window.
    Panel1->setGeometry(kAutomaticWidth, 0, kPanelWidth, kHeight - kStatusHeight);
    edCodigo = labelledEdit(Panel1, QStringLiteral("Codigo"), QString(), 10, 8, 326);
    edDesc = labelledEdit(Panel1, QStringLiteral("Descrição"),
                          QStringLiteral("PASTILHA TIC TAC MENTA"), 10, 56, 326);
    edPreco = labelledEdit(Panel1, QStringLiteral("Preço"), QStringLiteral("165"), 10, 104, 120);
    edObs = labelledEdit(Panel1, QStringLiteral("OBS"), QStringLiteral("Pague 2 Leve 3"), 140, 104,
                         196);
    Button1 = new QPushButton(QStringLiteral("Envia"), Panel1);
    Button1->setGeometry(206, 160, 130, 30);
    Panel1->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    const int widths[3] = {50, 100, 50};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(StatusBar1);
        panels_[i]->setMinimumWidth(widths[i]);
        // Only the last panel stretches, which gives the replies and dropped-request messages the
        // remaining width.
        StatusBar1->addWidget(panels_[i], i == 2 ? 1 : 0);
    }
    panels_[0]->setText(QStringLiteral("Status"));

    resize(kAutomaticWidth, kHeight);
}

void TForm1::loadProducts() {
    const QString path = programFolder_ + edTabela->text();
    if (QFileInfo(path).isFile()) {
        products_.LoadFromFile(path);
        return;
    }
    OpenDialog1.setWindowTitle(QStringLiteral("Abrir"));
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    OpenDialog1.setNameFilter(QStringLiteral("*.txt"));
    OpenDialog1.setDefaultSuffix(QStringLiteral("txt"));
    OpenDialog1.setDirectory(programFolder_);
    OpenDialog1.selectFile(QStringLiteral("Produtos.txt"));
    // Cancelled, the dialog leaves the product file of the program's folder, as named.
    QString chosen = programFolder_ + edTabela->text();
    if (OpenDialog1.exec() == QDialog::Accepted && !OpenDialog1.selectedFiles().isEmpty()) {
        chosen = OpenDialog1.selectedFiles().constFirst();
    }
    // The field then shows the absolute path that was really tried, even after a cancelled dialog.
    const QString full = QFileInfo(chosen).absoluteFilePath();
    edTabela->setText(full);
    if (!products_.LoadFromFile(full)) {
        // Both texts go into one arg call, so a "%2" inside the path is not taken for a
        // placeholder. After the message the window still opens.
        QMessageBox::critical(this, QStringLiteral("Plinvard"),
                              QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2.")
                                  .arg(full, WhyNotLoaded(full)));
    }
}

void TForm1::btIniciaClick() {
    client_.Iniciar(edIP->text(), edPorta->text());
}

void TForm1::btFecharClick() {
    client_.Fechar();
}

void TForm1::CheckBox1Click() {
    const bool automatic = CheckBox1->isChecked();
    client_.SetAutomatic(automatic);
    // Switching to manual widens the window from 290 to 636 pixels (290 + 346); switching back
    // restores 290. The height is left alone.
    resize(kAutomaticWidth + (automatic ? 0 : kPanelWidth), height());
    Panel1->setVisible(!automatic);
}

void TForm1::Button1Click() {
    const std::string codigo = brevindo::cp1252::fromUnicode(edCodigo->text());
    const std::string reply =
        brevindo::BuildManualReply(codigo, brevindo::cp1252::fromUnicode(edDesc->text()),
                                   brevindo::cp1252::fromUnicode(edPreco->text()),
                                   brevindo::cp1252::fromUnicode(edObs->text()));
    // The reply is shown whether or not it is sent, and the code field is cleared in both cases.
    panels_[2]->setText(brevindo::cp1252::toUnicode(reply));
    if (brevindo::ShouldSendManualReply(client_.IsConnected(), codigo)) {
        client_.SendReply(reply);
    }
    edCodigo->clear();
}

void TForm1::SpeedButton1Click() {
#ifdef Q_OS_WIN
    // Explorer expects backslashes, hence the conversion; the detached start does not wait for it
    // to end.
    QProcess::startDetached(QStringLiteral("Explorer.exe"),
                            {QDir::toNativeSeparators(programFolder_)});
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(programFolder_));
#endif
}

QString TForm1::StatusPanel(int index) const {
    return index >= 0 && index < 3 ? panels_[index]->text() : QString();
}

// The two states are opposites, so exactly one button is enabled after each buttonsChanged signal.
void TForm1::showButtons() {
    btInicia->setEnabled(client_.StartEnabled());
    btFechar->setEnabled(client_.CloseEnabled());
}

void TForm1::closeEvent(QCloseEvent* event) {
    products_.Clear();
    QWidget::closeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages this window, so the bar must be moved by hand to the bottom edge on each
    // resize.
    StatusBar1->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
}
