/*
 * Turns stored setting texts into what boxes show, and back. A page calls show with the text it
 * loaded and value when it gathers its fields; in between, Switch and Choice remember the loaded
 * text, so an untouched box gives it back unchanged.
 */
#include "gui/configuration/ServiceFieldBoxes.h"

#include "gui/WidgetText.h"
#include "gui/configuration/TypedLength.h"
#include "settings/SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace servicebox {

QFormLayout* Form(QWidget* page) {
    auto* form = new QFormLayout(page);
    form->setContentsMargins(8, 8, 8, 8);
    form->setVerticalSpacing(2);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return form;
}

// The page is taken from the form, so the form must already be installed on its widget, as Form
// does.
QLineEdit* AddEdit(QFormLayout* form, QLabel*& caption, const char* labelName,
                   const char* labelText, const char* boxName, int limit) {
    QWidget* page = form->parentWidget();
    caption = new QLabel(page);
    caption->setObjectName(QLatin1String(labelName));
    caption->setText(gui::design(labelText));
    auto* box = new QLineEdit(page);
    box->setObjectName(QLatin1String(boxName));
    if (limit > 0) {
        TypedLength::limit(*box, limit);
    }
    caption->setBuddy(box);
    form->addRow(caption, box);
    return box;
}

void Show(QLineEdit* box, const std::optional<std::string>& value) {
    if (value) {
        box->setText(win1252::toUnicode(*value));
    }
}

void Switch::show(const std::optional<std::string>& text) {
    if (text) {
        loaded_ = *text;
        box_->setChecked(settings::IsOn(key_, loaded_));
    }
}

std::string Switch::value() const {
    // Compares meanings, not texts: switching the box twice brings the loaded text back.
    if (box_->isChecked() == settings::IsOn(key_, loaded_)) {
        return loaded_;
    }
    return box_->isChecked() ? "1" : "0";
}

int Choice::indexOf(const std::string& text) const {
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (values_[i] == text) {
            return static_cast<int>(i);
        }
    }
    return otherwise_;
}

void Choice::show(const std::optional<std::string>& text) {
    if (text) {
        loaded_ = *text;
        box_->setCurrentIndex(indexOf(loaded_));
    }
}

// With values "a" and "b", otherwise 0 and "x" loaded, item 0 is shown and "x" comes back; item 1
// gives "b", and returning to item 0 gives "x" again.
std::string Choice::value() const {
    const int shown = box_->currentIndex();
    if (shown == indexOf(loaded_) || shown < 0 || shown >= static_cast<int>(values_.size())) {
        return loaded_;
    }
    return values_[static_cast<std::size_t>(shown)];
}

Secret::Secret(QLineEdit* box) : box_(box) {
    if (box_ != nullptr) {
        box_->setEchoMode(QLineEdit::Password);
    }
}

// A missing or empty secret keeps the one held, while typed text is cleared. The placeholder is
// four bullets whatever the secret's length.
void Secret::show(const std::optional<std::string>& stored) {
    if (stored && !stored->empty()) {
        stored_ = *stored;
    }
    box_->clear();
    box_->setPlaceholderText(stored_.empty() ? QString()
                                             : QStringLiteral("\u2022\u2022\u2022\u2022"));
}

std::string Secret::value() const {
    return gui::text(box_);
}

std::string Secret::inForce() const {
    const std::string typed = value();
    return typed.empty() ? stored_ : typed;
}

} // namespace servicebox
