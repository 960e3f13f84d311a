#include "gui/configuration/TypedLength.h"

#include <QLineEdit>
#include <algorithm>

TypedLength::TypedLength(QLineEdit& box, int limit)
    : QObject(&box), box_(box), limit_(limit), shown_(box.text()) {
    // The box's own text, not the signal's: an edit taken back in edited() is still told
    // by textChanged afterwards.
    connect(&box, &QLineEdit::textChanged, this, [this] { shown_ = box_.text(); });
    // textEdited comes only from a person's edit, before textChanged.
    connect(&box, &QLineEdit::textEdited, this, &TypedLength::edited);
}

void TypedLength::edited(const QString& text) {
    if (text.size() <= limit_ || text.size() <= shown_.size()) {
        return;
    }
    const QString before = shown_;
    const qsizetype added = text.size() - before.size();
    const int cursor = static_cast<int>(std::max<qsizetype>(0, box_.cursorPosition() - added));
    box_.setText(before);
    box_.setCursorPosition(cursor);
}

void TypedLength::limit(QLineEdit& box, int characters) {
    new TypedLength(box, characters);
}
