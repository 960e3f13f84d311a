#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

// Answers the next modal dialog that a window opens while the test waits in it: polls the
// event loop (the dialog's own loop runs it) until a modal widget is active, records its
// title and text, then lets answer close it. Create it before the call that opens the box.
class ModalAnswer {
public:
    using Answer = std::function<void(QWidget&)>;

    explicit ModalAnswer(Answer answer) : answer_(std::move(answer)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { tick(); });
        poll_.start(5);
    }

    // Presses a standard button of a QMessageBox.
    static ModalAnswer press(QMessageBox::StandardButton which) {
        return ModalAnswer([which](QWidget& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                box->button(which)->click();
            }
        });
    }

    int count() const { return count_; }
    const QString& title() const { return title_; }
    const QString& text() const { return text_; }
    QMessageBox::Icon icon() const { return icon_; }

private:
    void tick() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            return;
        }
        poll_.stop();
        ++count_;
        title_ = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            text_ = box->text();
            icon_ = box->icon();
        }
        answer_(*dialog);
    }

    Answer answer_;
    QTimer poll_;
    int count_ = 0;
    QString title_;
    QString text_;
    QMessageBox::Icon icon_ = QMessageBox::NoIcon;
};
