#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// The length limit of an edit box that stops only what a person types: a value that the
// program puts into the box (a setting loaded from the file) stays whole however long it
// is, so that a save with no edit writes it back unchanged. An edit (typing, pasting) may
// shorten a longer value, never lengthen it or any value past the limit: such an edit is
// taken back at once.
class TypedLength : public QObject {
public:
    // Puts the limit on box (the limit lives as long as the box).
    static void limit(QLineEdit& box, int characters);

private:
    TypedLength(QLineEdit& box, int limit);
    void edited(const QString& text);

    QLineEdit& box_;
    int limit_;
    // The box's text as of its last change, typed or put in by the program: while a
    // person's edit is told (textEdited comes before textChanged), the text before it.
    QString shown_;
};
