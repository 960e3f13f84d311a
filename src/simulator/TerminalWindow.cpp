/*
 * Builds the simulator's window and ties its widgets to the connection. Each stream event goes
 * into the screen model, and showScreen() then redraws the dots and the text lines from that
 * model. A scan records the picture then shown and starts a clock; onEvent() stops the wait at the
 * first text or differing picture. The raw byte view is filled separately, from the signal the
 * connection emits before the events of the same read.
 */
#include "TerminalWindow.h"

#include "DisplayView.h"
#include "DotsPicture.h"
#include "Win1252Text.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

// The widgets are created without a parent; putting them into the layouts below makes them
// children of the window, which then deletes them.
TerminalWindow::TerminalWindow(const QString& host, quint16 port, const QString& from, int scale,
                               int retryMs, QWidget* parent)
    : QWidget(parent), connection_(retryMs), host_(new QLineEdit(host)), port_(new QSpinBox),
      from_(new QLineEdit(from)), scale_(new QSpinBox), connectButton_(new QPushButton),
      text_(new QLabel), display_(new DisplayView), scanBox_(new QLineEdit),
      answerTime_(new QLabel), raw_(new QPlainTextEdit), status_(new QLabel) {
    setWindowTitle(tr("plinvard-terminal"));
    port_->setRange(1, 65535);
    port_->setValue(port);
    from_->setPlaceholderText(tr("any local address"));
    scale_->setRange(2, 6);
    scale_->setValue(scale);
    scale_->setSuffix(QStringLiteral("x"));
    // The scale box is linked to the display only further down, so the first scale is handed over
    // here.
    display_->setScale(scale);
    scanBox_->setPlaceholderText(tr("code to scan"));

    // The text lines sit over the display, in the display's colours.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    text_->setFont(fixed);
    text_->setTextFormat(Qt::RichText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setAutoFillBackground(true);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Window, dotspicture::Panel);
    palette.setColor(QPalette::WindowText, dotspicture::Dot);
    text_->setPalette(palette);
    // Room for all text rows is reserved from the start, so the widgets below do not move as lines
    // come and go.
    text_->setMinimumHeight(QFontMetrics(fixed).lineSpacing() * TerminalScreen::Rows + 4);

    auto* address = new QFormLayout;
    address->addRow(tr("Server"), host_);
    address->addRow(tr("Port"), port_);
    address->addRow(tr("From"), from_);
    address->addRow(tr("Scale"), scale_);
    auto* scanRow = new QHBoxLayout;
    auto* scanButton = new QPushButton(tr("Scan"));
    scanRow->addWidget(scanBox_);
    scanRow->addWidget(scanButton);

    answerTime_->setObjectName(QStringLiteral("answerTime"));
    raw_->setObjectName(QStringLiteral("rawBytes"));
    raw_->setReadOnly(true);
    raw_->setFont(fixed);
    raw_->setMaximumHeight(QFontMetrics(fixed).lineSpacing() * 5 + 8);
    raw_->setPlaceholderText(tr("bytes received since the last scan"));
    auto* saveButton = new QPushButton(tr("Save picture..."));
    saveButton->setObjectName(QStringLiteral("savePicture"));
    auto* answerRow = new QHBoxLayout;
    answerRow->addWidget(answerTime_, 1);
    answerRow->addWidget(saveButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(address);
    layout->addWidget(connectButton_);
    layout->addWidget(text_);
    layout->addWidget(display_, 0, Qt::AlignHCenter);
    layout->addLayout(scanRow);
    layout->addLayout(answerRow);
    layout->addWidget(raw_);
    layout->addWidget(status_);
    // The window follows the size its contents ask for, so it grows and shrinks with the display's
    // scale and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(connectButton_, &QPushButton::clicked, this,
            [this] { connection_.isConnected() ? disconnectFromServer() : connectToServer(); });
    connect(scale_, &QSpinBox::valueChanged, display_, &DisplayView::setScale);
    connect(scanButton, &QPushButton::clicked, this, [this] { scan(scanBox_->text()); });
    connect(scanBox_, &QLineEdit::returnPressed, this, [this] { scan(scanBox_->text()); });
    // Typed keys go straight to the connection and are not drawn here; the screen changes only by
    // what the server sends back.
    connect(display_, &DisplayView::keyBytes, &connection_, &TerminalConnection::send);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, tr("Save picture"), QString(),
                                                          tr("PNG pictures (*.png)"));
        if (!file.isEmpty() && !savePicture(file)) {
            setStatus(tr("Cannot write %1").arg(file));
        }
    });
    connect(
        &connection_, &TerminalConnection::bytesReceived, this, [this](const QByteArray& bytes) {
            // Only the first MaxRawBytes are kept: with 8000 bytes held, a read of 500 adds 192.
            // Once full, the view is not rebuilt until the next scan clears it.
            if (sinceScan_.size() < MaxRawBytes) {
                sinceScan_ +=
                    bytes.first(std::min<qsizetype>(bytes.size(), MaxRawBytes - sinceScan_.size()));
                raw_->setPlainText(QString::fromLatin1(sinceScan_.toHex(' ')));
            }
        });
    connect(&connection_, &TerminalConnection::received, this, &TerminalWindow::onEvent);
    // This runs after an automatic reconnect too. The focus goes to the display so that typed keys
    // reach the server without a click.
    connect(&connection_, &TerminalConnection::connected, this, [this] {
        connectButton_->setText(tr("Disconnect"));
        setStatus(tr("Connected to %1:%2").arg(host_->text()).arg(port_->value()));
        display_->setFocus();
    });
    connect(&connection_, &TerminalConnection::disconnected, this, [this] {
        // The time is shown in seconds: 2000 ms reads as 2, 1500 ms as 1.5.
        setStatus(tr("Server gone; trying again every %1 s").arg(connection_.retryMs() / 1000.0));
    });
    connect(&connection_, &TerminalConnection::failed, this, [this](const QString& reason) {
        setStatus(tr("No connection (%1); trying again every %2 s")
                      .arg(reason)
                      .arg(connection_.retryMs() / 1000.0));
    });
    connectButton_->setText(tr("Connect"));
    setStatus(tr("Not connected"));
    showScreen();
}

void TerminalWindow::connectToServer() {
    // The old picture and text go, along with the cursor and bold state, so the new link starts on
    // an empty screen.
    screen_ = TerminalScreen();
    showScreen();
    connectButton_->setText(tr("Disconnect"));
    // The status is set before open(), because open() can report an unusable local address at once
    // and that message must be the one that stays.
    setStatus(tr("Connecting to %1:%2").arg(host_->text()).arg(port_->value()));
    // The port box is limited to 1 to 65535, so the cast loses nothing.
    connection_.open(host_->text().trimmed(), static_cast<quint16>(port_->value()),
                     from_->text().trimmed());
}

void TerminalWindow::disconnectFromServer() {
    // close() emits no disconnected signal, so the button and the status have to be set here.
    connection_.close();
    connectButton_->setText(tr("Connect"));
    setStatus(tr("Not connected"));
}

// Everything that belongs to the previous scan is reset before the code is sent, so the bytes and
// the time shown count from this one. A scan made while another is unanswered takes over its clock
// and comparison picture.
void TerminalWindow::scan(const QString& code) {
    sinceScan_.clear();
    raw_->clear();
    // The server may send the picture already on display once more; this copy lets onEvent() tell
    // such a repeat from an answer.
    shownAtScan_ = screen_.dots();
    awaitingAnswer_ = true;
    answerTime_->setText(tr("Waiting for the answer to %1").arg(code));
    scanClock_.start();
    connection_.send(win1252::ToBytes(code) + '\r');
    scanBox_->clear();
}

// Only the dots are saved; the text lines are not part of the picture. The scale is the one now
// set in the box, not the one the window was opened with.
bool TerminalWindow::savePicture(const QString& file) const {
    return dotspicture::ToImage(screen_.dots(), scale_->value()).save(file, "PNG");
}

void TerminalWindow::onEvent(const StreamEvent& event) {
    screen_.apply(event);
    showScreen();
    const bool picture = event.kind == StreamEvent::Kind::Bitmap;
    const bool text = event.kind == StreamEvent::Kind::Text;
    // A clear screen does not count as an answer, nor does a picture equal to the one shown at the
    // scan; the wait then goes on. Once answered, further events leave the time as it is until the
    // next scan.
    if (awaitingAnswer_ && (text || (picture && event.dots != shownAtScan_))) {
        awaitingAnswer_ = false;
        answerTime_->setText(tr("Answered in %1 ms").arg(scanClock_.elapsed()));
    }
}

// Rebuilds the whole text label on each call. Rows that lines() left off at the end are added as
// empty ones, so the label has the same number of lines whatever the screen holds.
void TerminalWindow::showScreen() {
    display_->setDots(screen_.dots());
    QStringList rows;
    const QStringList lines = screen_.lines();
    for (int row = 0; row < TerminalScreen::Rows; ++row) {
        QString line = row < lines.size() ? lines[row].toHtmlEscaped() : QString();
        // Rich text would merge runs of blanks and so shift the columns. The escaping has to come
        // first, or the & of &nbsp; would itself be escaped: "a <" becomes "a&nbsp;&lt;".
        line.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        rows.append(screen_.rowBold(row) ? QStringLiteral("<b>%1</b>").arg(line) : line);
    }
    text_->setText(rows.join(QStringLiteral("<br>")));
}

void TerminalWindow::setStatus(const QString& text) {
    status_->setText(text);
}
