/*
 * Shows the network values to give a terminal, checks them and sends them out as one setup packet.
 * The boxes themselves hold the state: fields() gathers their texts into a SetupFields record, and
 * the defaults, the address choice and the sending each start from that record. The outcome of a
 * press goes to a status label, which is emptied when a box takes the focus or ClearStatus runs.
 * SetDefaults has to run before the address list offers anything, because the constructor leaves
 * it empty.
 */
#include "gui/configuration/UdpTab.h"

#include "gui/WidgetText.h"
#include "gui/configuration/TypedLength.h"
#include "platform/Win1252.h"
#include "settings/NetworkSetup.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using gui::design;
using gui::text;

} // namespace

UdpTab::UdpTab(const MessageTables& messages, QWidget* parent)
    : QWidget(parent), LocalAddresses(netsetup::ListLocalAddresses), messages_(messages) {
    setObjectName(QStringLiteral("TabSheet3"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    // Counts grid places from left to right, two to a row of pairs. Each pair takes two grid rows:
    // the port box at cell 5 has its caption in row 4, column 1, and the box itself in row 5.
    int cell = 0;
    // Label above field, two pairs a row: the terminal's values on the left, the
    // computer's (or the network's) on the right.
    auto field = [this, grid, &cell](QLabel*& caption, const char* labelName, const char* labelText,
                                     auto*& box, const char* boxName, int maxLength) {
        caption = new QLabel(design(labelText), this);
        caption->setObjectName(QLatin1String(labelName));
        using Box = std::remove_reference_t<decltype(*box)>;
        // The type comes from the member pointer passed in, so the same lambda makes line edits
        // and the combo box. A maxLength of 0 sets no limit.
        box = new Box(this);
        box->setObjectName(QLatin1String(boxName));
        if constexpr (std::is_same_v<Box, QLineEdit>) {
            if (maxLength > 0) {
                // Typing stops at the limit; the defaults put in by the program stay whole.
                TypedLength::limit(*box, maxLength);
            }
        }
        const int row = (cell / 2) * 2;
        const int column = cell % 2;
        grid->addWidget(caption, row, column);
        grid->addWidget(box, row + 1, column);
        box->installEventFilter(this);
        ++cell;
    };
    field(lbMac, "lbMac", "Endere\xe7o MAC", edMac, "edMac", 12);
    ++cell; // the MAC has its row alone
    field(lbIPLocal, "lbIPLocal", "IP - Plinvard", edIPLocal, "edIPLocal", 15);
    field(lbPortaLocal, "lbPortaLocal", "Porta - Plinvard", edPortaLocal, "edPortaLocal", 5);
    field(lbIPRemoto, "lbIPRemoto", "IP - Computador", cbIPRemoto, "cbIPRemoto", 0);
    field(lbPortaRemota, "lbPortaRemota", "Porta - Aplica\xe7\xe3o", edPortaRemota, "edPortaRemota",
          5);
    field(lbMask, "lbMask", "M\xe1scara de sub-rede", edMask, "edMask", 15);
    field(lbGateway, "lbGateway", "Gateway", edGateway, "edGateway", 15);
    field(lbSSID, "lbSSID", "SSID", edSSID, "edSSID", 0);
    field(lbChave, "lbChave", "Senha", edSenha, "edSenha", 0);
    // This must come first: lineEdit() is null until the combo box is editable.
    cbIPRemoto->setEditable(true);
    cbIPRemoto->setInsertPolicy(QComboBox::NoInsert);
    cbIPRemoto->lineEdit()->setMaxLength(15);
    // The inner line edit is an object of its own, so the filter on the combo box does not see its
    // events.
    cbIPRemoto->lineEdit()->installEventFilter(this);
    edSenha->setEchoMode(QLineEdit::Password);
    for (int column = 0; column < 2; ++column) {
        grid->setColumnStretch(column, 1);
    }

    btBroad = new QPushButton(design("Broadcast"), this);
    btBroad->setObjectName(QStringLiteral("btBroad"));
    lbBroadCast = new QLabel(this);
    lbBroadCast->setObjectName(QStringLiteral("lbBroadCast"));
    lbBroadCast->setWordWrap(true);
    QFont status = lbBroadCast->font();
    status.setBold(true);
    lbBroadCast->setFont(status);

    // Addresses need no more than 15 characters: the fields stay at a readable width.
    auto* fields = new QWidget(this);
    fields->setLayout(grid);
    grid->setContentsMargins(0, 0, 0, 0);
    fields->setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(fields, 0, Qt::AlignLeft);
    layout->addSpacing(12);
    layout->addWidget(btBroad, 0, Qt::AlignLeft);
    layout->addWidget(lbBroadCast);
    layout->addStretch(1);

    connect(btBroad, &QPushButton::clicked, this, &UdpTab::btBroadClick);
    // activated tells only of a user's choice, so filling the list in SetDefaults leaves the
    // terminal address alone.
    connect(cbIPRemoto, &QComboBox::activated, this, &UdpTab::cbIPRemotoSelect);
    connect(edMac, &QLineEdit::textEdited, this, &UdpTab::edMacEdited);
}

// Rebuilds the address list and selects its first entry before reading the fields, since that
// address is an input of the defaults. The SSID and password boxes are not written.
void UdpTab::SetDefaults(const QString& terminalPort) {
    cbIPRemoto->clear();
    for (const std::string& address : netsetup::AddressLines(LocalAddresses())) {
        cbIPRemoto->addItem(win1252::toUnicode(address));
    }
    cbIPRemoto->setCurrentIndex(cbIPRemoto->count() > 0 ? 0 : -1);
    // Starting from the shown texts means that whatever ResetSetupFields leaves untouched goes
    // back into its box unchanged.
    SetupFields f = fields();
    netsetup::ResetSetupFields(f, win1252::fromUnicode(cbIPRemoto->currentText()),
                               win1252::fromUnicode(terminalPort));
    edIPLocal->setText(win1252::toUnicode(f.edIPLocal));
    edMac->setText(win1252::toUnicode(f.edMac));
    edGateway->setText(win1252::toUnicode(f.edGateway));
    edMask->setText(win1252::toUnicode(f.edMask));
    edPortaLocal->setText(win1252::toUnicode(f.edPortaLocal));
    edPortaRemota->setText(win1252::toUnicode(f.edPortaRemota));
}

SetupFields UdpTab::fields() const {
    SetupFields f;
    f.edMac = text(edMac);
    f.edIPLocal = text(edIPLocal);
    f.edPortaLocal = text(edPortaLocal);
    f.cbIPRemoto = win1252::fromUnicode(cbIPRemoto->currentText());
    f.edPortaRemota = text(edPortaRemota);
    f.edMask = text(edMask);
    f.edGateway = text(edGateway);
    f.edSSID = text(edSSID);
    f.edSenha = text(edSenha);
    return f;
}

void UdpTab::ClearStatus() {
    lbBroadCast->clear();
}

// The results of ValidateSetupFields and the constant Sent serve directly as indexes into
// MessageBoxText.
void UdpTab::showMessage(int entry) {
    lbBroadCast->setText(win1252::toUnicode(messages_.MessageBoxText.at(entry)));
}

void UdpTab::btBroadClick() {
    const SetupFields f = fields();
    // Anything but Valid is the message to show, and nothing is sent.
    const int failed = netsetup::ValidateSetupFields(f);
    if (failed != netsetup::Valid) {
        showMessage(failed);
        return;
    }
    if (!Sender.Send(netsetup::SetupPacket(f))) {
        QMessageBox box(QMessageBox::Critical, win1252::toUnicode(messages_.MessageBoxCaption[1]),
                        Sender.error(), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // No answer comes from the terminal; the pause only paces repeated presses.
    QEventLoop wait;
    // The local event loop keeps the window painting and responding during the pause. With wait as
    // its context, the timer cannot fire once the loop object is gone.
    QTimer::singleShot(BroadcastWaitMs, &wait, &QEventLoop::quit);
    wait.exec();
    showMessage(netsetup::Sent);
}

// Without a returned address the terminal's box keeps its text.
void UdpTab::cbIPRemotoSelect(int index) {
    const auto address = netsetup::TerminalAddressForChosen(
        fields(), win1252::fromUnicode(cbIPRemoto->itemText(index)));
    if (address) {
        edIPLocal->setText(win1252::toUnicode(*address));
    }
}

void UdpTab::edMacEdited(const QString& typed) {
    const QString upper = typed.toUpper();
    if (upper != typed) {
        // setText moves the cursor to the end, so its place is put back: an "a" typed into "00B1"
        // after the zeros gives "00AB1" with the cursor still at 3. setText does not emit
        // textEdited, so this slot is not called again.
        const int cursor = edMac->cursorPosition();
        edMac->setText(upper);
        edMac->setCursorPosition(cursor);
    }
}

bool UdpTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        lbBroadCast->clear();
    } else if (watched == edMac && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true swallows the key before the box sees it. With a selection, Backspace goes
        // through unchecked.
        if (key->key() == Qt::Key_Backspace && !edMac->hasSelectedText() &&
            !netsetup::MacBackspaceAllowed(text(edMac))) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
