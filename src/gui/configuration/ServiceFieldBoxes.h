#pragma once

#include "settings/SettingsKeys.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

// The boxes of the query log, web console and weighed labels pages: each shows one key of
// SettingsFields and gives back what it shows, keeping the file's own text of a key while
// the box still means what that text means.
namespace servicebox {

// A page's form: captions beside their boxes, above them where a caption is too long.
QFormLayout* Form(QWidget* page);
// A caption and its edit box added to form; limit bounds what a person types (0: none).
QLineEdit* AddEdit(QFormLayout* form, QLabel*& caption, const char* labelName,
                   const char* labelText, const char* boxName, int limit);
// Shows value in box; nullopt leaves what the box shows.
void Show(QLineEdit* box, const std::optional<std::string>& value);

// A check box of an on/off key (Ativo): it shows whether the text turns the feature on, as
// the reader decides, and gives back the file's text until the box is switched, then "1"
// or "0".
class Switch {
public:
    Switch(QCheckBox* box, const settings::IntKey& key) : box_(box), key_(key) {}
    void show(const std::optional<std::string>& text);
    std::string value() const;

private:
    QCheckBox* box_;
    const settings::IntKey& key_;
    std::string loaded_;
};

// A combo box of a key with a fixed set of values (an item per value, its caption
// translated): a text that is none of them shows as the item of otherwise, and is given
// back as it is written until another item is chosen.
class Choice {
public:
    Choice(QComboBox* box, std::vector<std::string> values, int otherwise)
        : box_(box), values_(std::move(values)), otherwise_(otherwise) {}
    void show(const std::optional<std::string>& text);
    std::string value() const;

private:
    int indexOf(const std::string& text) const;

    QComboBox* box_;
    std::vector<std::string> values_;
    int otherwise_;
    std::string loaded_;
};

// A masked box of a secret: the stored one is only held, never put into the box (which
// stays empty, with a placeholder saying one is stored); only a typed one is given back.
class Secret {
public:
    // box: masked from here on; null until the page has made its box.
    explicit Secret(QLineEdit* box);
    void show(const std::optional<std::string>& stored);
    // What was typed; empty keeps the stored one.
    std::string value() const;
    // The typed secret, else the stored one.
    std::string inForce() const;

private:
    QLineEdit* box_;
    std::string stored_;
};

} // namespace servicebox
