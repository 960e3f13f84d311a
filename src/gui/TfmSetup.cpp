/*
 * Asks for the program's language with a list filled in a fixed order and turns the position
 * chosen there into a language code. The caller runs it with exec() and then reads LanguageCode(),
 * which BitBtn1Click has set just before closing.
 */
#include "gui/TfmSetup.h"

#include "language/LanguageFiles.h"
#include "platform/Win1252.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmSetup::TfmSetup(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lbLanguage_(new QLabel(QStringLiteral("Language"), this)), cbLanguage_(new QComboBox(this)),
      BitBtn1_(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("fmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    setModal(true);
    cbLanguage_->setObjectName(QStringLiteral("cbLanguage"));
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    // Item positions give the codes in BitBtn1Click.
    for (const int code : {language::Portuguese, language::English, language::Spanish}) {
        cbLanguage_->addItem(win1252::toUnicode(language::LanguageName(code)));
    }
    // A combo box selects its first entry by itself once items are added; -1 clears that, so
    // nothing is suggested.
    cbLanguage_->setCurrentIndex(-1);
    cbLanguage_->setMinimumWidth(160);
    BitBtn1_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbLanguage_);
    layout->addWidget(cbLanguage_);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(BitBtn1_, &QPushButton::clicked, this, &TfmSetup::BitBtn1Click);
}

void TfmSetup::BitBtn1Click() {
    // Positions follow the constructor's addItem order, so a change there must be repeated here.
    // Portuguese (0) and no choice (-1) both reach the default branch.
    switch (cbLanguage_->currentIndex()) {
    case 1:
        languageCode_ = language::English;
        break;
    case 2:
        languageCode_ = language::Spanish;
        break;
    default:
        languageCode_ = language::Portuguese;
        break;
    }
    accept();
}
