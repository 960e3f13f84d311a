/*
 * Settles the language, shows the notice in it and then hands over to the main window. The
 * constructor builds the widgets, fixes the language code, fills in the texts by that code and
 * starts the timer, in that order, since each step uses what the one before it left. The timeout
 * and a left click on the link meet in lbIniciaProgramaClick, which creates the main window on its
 * first run and hides this one. The main window belongs to this object and is destroyed with it.
 */
#include "gui/TfmSplash.h"

#include "gui/QtTranslations.h"

#include "gui/PrincipalImages.h"
#include "gui/SplashTexts.h"
#include "gui/TfmPrincipal.h"
#include "gui/TfmSetup.h"
#include "platform/Win1252.h"
#include "terminal/TerminalService.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

const QColor Navy(0, 0, 128);
const QColor Yellow(255, 255, 0);

// The notice's paragraphs are parted by CR LF or LF; the text area breaks lines at LF only.
QString displayText(const std::string& win1252Text) {
    QString text = win1252::toUnicode(win1252Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The logo of Image1: the program's picture beside the maker's name on a light card.
QPixmap logo() {
    // Same size as Image1 in buildLook, so its scaled contents are drawn one to one. The card is
    // inset by 1 so that its 2-pixel outline, half of which falls outside the rectangle, still
    // fits: 1 + 255 + 1 = 257 across and 1 + 87 + 1 = 89 down.
    QPixmap picture(257, 89);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(180, 180, 210), 2));
    p.setBrush(QColor(245, 245, 250));
    p.drawRoundedRect(QRectF(1, 1, 255, 87), 10, 10);
    p.drawPixmap(10, 12, images::ProgramPicture(64));
    QFont name;
    name.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    name.setPixelSize(30);
    name.setBold(true);
    p.setFont(name);
    p.setPen(Navy);
    p.drawText(QRect(84, 12, 168, 38), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ombrena"));
    name.setPixelSize(17);
    name.setBold(false);
    p.setFont(name);
    p.setPen(QColor(60, 60, 90));
    p.drawText(QRect(86, 50, 168, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tecnologia Ltda"));
    return picture;
}

// The families are tried in the order given, so the later ones serve systems without the first.
// Sizes are in pixels, not points, because the window and the positions in it are fixed in pixels
// too.
QFont fontOf(std::initializer_list<const char*> families, int pixels, bool bold) {
    QFont font;
    QStringList names;
    for (const char* family : families) {
        names << QLatin1String(family);
    }
    font.setFamilies(names);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

TfmSplash::TfmSplash(TerminalService& service, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), service_(service) {
    setObjectName(QStringLiteral("fmSplash"));
    setWindowTitle(win1252::toUnicode(TfmPrincipal::Title));
    buildLook();
    chooseLanguage();
    showTexts();
    // Started last: chooseLanguage may wait in a modal dialog, and the 15 seconds must not run out
    // while the question is open.
    Timer1.setInterval(15000);
    Timer1.setSingleShot(false);
    connect(&Timer1, &QTimer::timeout, this, &TfmSplash::Timer1Timer);
    Timer1.start();
}

// Defined here because the header only forward-declares TfmPrincipal, and unique_ptr needs the
// complete type to delete it.
TfmSplash::~TfmSplash() = default;

void TfmSplash::buildLook() {
    setFixedSize(716, 449);
    if (const QScreen* desktop = screen()) {
        // Centres the window on the area left free by panels. With 1920 x 1080 available from (0,
        // 0), the centres are (959, 539) and (357, 224), which puts the corner at (602, 315).
        move(desktop->availableGeometry().center() - rect().center());
    }
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(rect());
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(3);
    // Widgets created inside Panel1 inherit this palette: the labels draw with WindowText, the
    // notice's text area with Base and Text.
    QPalette navy = Panel1->palette();
    navy.setColor(QPalette::Window, Navy);
    navy.setColor(QPalette::Base, Navy);
    navy.setColor(QPalette::WindowText, Yellow);
    navy.setColor(QPalette::Text, Yellow);
    Panel1->setPalette(navy);
    Panel1->setAutoFillBackground(true);

    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(fontOf({"Times New Roman", "Liberation Serif", "DejaVu Serif"}, 40, true));
    Label2->move(296, 24);

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(46, 86, 635, 209);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(fontOf({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 19, false));
    Memo1->viewport()->setCursor(Qt::ArrowCursor);

    lbIniciaPrograma = new QLabel(Panel1);
    lbIniciaPrograma->setObjectName(QStringLiteral("lbIniciaPrograma"));
    QFont link = fontOf({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 19, false);
    link.setUnderline(true);
    lbIniciaPrograma->setFont(link);
    lbIniciaPrograma->setCursor(Qt::PointingHandCursor);
    lbIniciaPrograma->move(38, 376);
    // QLabel has no clicked signal, so eventFilter watches its mouse events instead.
    lbIniciaPrograma->installEventFilter(this);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(402, 330, 257, 89);
    Image1->setScaledContents(true);
    Image1->setPixmap(logo());
}

void TfmSplash::chooseLanguage() {
    languageCode_ = service_.settings().Linguagem;
    // The "Language" folder and every missing language file are written before anything is
    // asked, so that a first start that is cancelled or killed leaves them to be edited.
    service_.UseLanguage(languageCode_);
    if (!service_.settings().LanguageChosen) {
        // First start, or no valid code stored: ask once, and keep the answer for next time.
        {
            // The inner block destroys the dialog before the answer is stored and loaded.
            TfmSetup setup;
            setup.exec();
            languageCode_ = setup.LanguageCode();
        }
        service_.ChooseLanguage(languageCode_);
    }
    // Runs on both paths, after the code is final, so Qt's own texts follow the same language as
    // the notice.
    gui::UseQtTranslations(languageCode_);
}

void TfmSplash::showTexts() {
    // A code without texts of its own falls back to the design texts, so the window is not left
    // blank.
    const SplashTexts texts = SplashTextsFor(languageCode_).value_or(DesignSplashTexts());
    Label2->setText(win1252::toUnicode(texts.heading));
    // No layout manages the labels; without this they would keep the size they had before the text
    // was set.
    Label2->adjustSize();
    lbIniciaPrograma->setText(win1252::toUnicode(texts.link));
    lbIniciaPrograma->adjustSize();
    Memo1->setPlainText(displayText(texts.notice));
}

void TfmSplash::Timer1Timer() {
    Timer1.stop();
    lbIniciaProgramaClick();
}

void TfmSplash::lbIniciaProgramaClick() {
    // Stopped before the main window is created: its constructor can open a message box, whose
    // event loop would deliver another timeout while principal_ is still null. The timer repeats,
    // so a click has to end it as well.
    Timer1.stop();
    if (!principal_) {
        principal_ = std::make_unique<TfmPrincipal>(service_);
    }
    hide();
    principal_->show();
}

bool TfmSplash::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first because the cast to QMouseEvent holds only for mouse events. A
    // handled release is consumed; everything else goes on to the base class.
    if (watched == lbIniciaPrograma && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lbIniciaProgramaClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
