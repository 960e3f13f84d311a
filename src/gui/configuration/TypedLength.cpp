#include "gui/configuration/TypedLength.h"

#include <QLineEdit>
#include <algorithm>

TypedLength::TypedLength(QLineEdit& box, int limit)
    : QObject(&box), box_(box), limit_(limit), now_(box.text()), before_(box.text()) {
    connect(&box, &QLineEdit::textChanged, this, [this](const QString& text) {
        before_ = now_;
        now_ = text;
    });
    // textEdited comes only from a person's edit, after textChanged.
    connect(&box, &QLineEdit::textEdited, this, &TypedLength::edited);
}

void TypedLength::edited(const QString& text) {
    if (text.size() <= limit_ || text.size() <= before_.size()) {
        return;
    }
    const qsizetype added = text.size() - before_.size();
    const int cursor = static_cast<int>(std::max<qsizetype>(0, box_.cursorPosition() - added));
    box_.setText(before_);
    box_.setCursorPosition(cursor);
}

void TypedLength::limit(QLineEdit& box, int characters) {
    new TypedLength(box, characters);
}
