/*
 * Edits the five texts of a screen's schedule and shows at once whether they can be understood.
 * PutText fills the boxes and Text reads them back exactly as typed, without correcting or
 * rejecting anything. Each change of a box runs Check, which parses all five texts together, marks
 * the box at fault and shows or hides the warning. A schedule with an error can therefore still be
 * read out by the caller.
 */
#include "gui/configuration/SchedulePanel.h"

#include "platform/Win1252.h"
#include "screens/ScreenFile.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace cfg = screens::cfg;

namespace {

QLabel* Label(QWidget* parent, const char* name, const char* caption) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A box with an example of its format shown while it is empty; the hint says the rest.
QLineEdit* Box(QWidget* parent, const char* name, const char* example, const char* hint,
               int width) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setPlaceholderText(QString::fromUtf8(example));
    box->setToolTip(QString::fromUtf8(hint));
    box->setFixedWidth(width);
    // Boxes start disabled and take typing only after EnableBoxes(true).
    box->setEnabled(false);
    return box;
}

} // namespace

SchedulePanel::SchedulePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnAgenda"));
    edDe = Box(this, "edDe", "2026-12-01",
               "Primeiro dia: 2026-12-01 ou 01/12/2026; sem o ano (01/12), todo ano", 96);
    edAte = Box(this, "edAte", "2026-12-24",
                "Último dia, incluído: 2026-12-24 ou 24/12/2026; sem o ano (24/12), todo ano", 96);
    edDias = Box(this, "edDias", "6,7",
                 "Dias da semana: 1 segunda ... 7 domingo, ou nomes (sab,dom; seg-sex)", 96);
    edInicio = Box(this, "edInicio", "07:00", "Hora em que a tela entra: 07:00 ou 7h30", 64);
    edFim = Box(this, "edFim", "10:00",
                "Hora em que a tela sai: 10:00 ou 10h; 24:00 no fim do dia; antes do início, "
                "no dia seguinte",
                64);
    lbAgendaAviso =
        Label(this, "lbAgendaAviso", "Valor não entendido: esta tela não será mostrada");
    lbAgendaAviso->setStyleSheet(QStringLiteral("color: red;"));
    lbAgendaAviso->setVisible(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->addWidget(Label(this, "lbAgenda", "Agenda (telas de espera)"), 0, 0, 1, 4);
    grid->addWidget(Label(this, "lbDe", "De"), 1, 0);
    grid->addWidget(edDe, 1, 1);
    grid->addWidget(Label(this, "lbAte", "Até"), 1, 2);
    grid->addWidget(edAte, 1, 3);
    grid->addWidget(Label(this, "lbDias", "Dias"), 2, 0);
    grid->addWidget(edDias, 2, 1);
    grid->addWidget(Label(this, "lbInicio", "Início"), 3, 0);
    // The hour boxes are narrower (64) than the column, which the 96 wide boxes set, so they are
    // aligned to its left edge.
    grid->addWidget(edInicio, 3, 1, Qt::AlignLeft);
    grid->addWidget(Label(this, "lbFim", "Fim"), 3, 2);
    grid->addWidget(edFim, 3, 3, Qt::AlignLeft);
    // Spans the stretching fifth column too, so the long warning can use the spare width.
    grid->addWidget(lbAgendaAviso, 4, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    for (QLineEdit* box : {edDe, edAte, edDias, edInicio, edFim}) {
        connect(box, &QLineEdit::textChanged, this, &SchedulePanel::Check);
    }
}

// Each setText that changes a box already runs Check, on a mix of new and old texts. The last call
// judges the complete set, and it is also needed when no text differs, since no signal comes then.
void SchedulePanel::PutText(const screens::ScheduleText& text) {
    edDe->setText(win1252::toUnicode(text.De));
    edAte->setText(win1252::toUnicode(text.Ate));
    edDias->setText(win1252::toUnicode(text.Dias));
    edInicio->setText(win1252::toUnicode(text.Inicio));
    edFim->setText(win1252::toUnicode(text.Fim));
    Check();
}

// The values are matched by position, so their order must follow the members of ScheduleText.
screens::ScheduleText SchedulePanel::Text() const {
    return {win1252::fromUnicode(edDe->text()), win1252::fromUnicode(edAte->text()),
            win1252::fromUnicode(edDias->text()), win1252::fromUnicode(edInicio->text()),
            win1252::fromUnicode(edFim->text())};
}

// Disabling keeps the texts: Text() still returns them and PutText can still change them.
void SchedulePanel::EnableBoxes(bool on) {
    for (QLineEdit* box : {edDe, edAte, edDias, edInicio, edFim}) {
        box->setEnabled(on);
    }
}

// Parses the whole schedule, not just the box that changed, so typing in one box can move the mark
// to another.
void SchedulePanel::Check() {
    const screens::Schedule schedule = screens::Schedule::Parse(Text());
    const std::pair<const char*, QLineEdit*> boxes[] = {{cfg::De, edDe},
                                                        {cfg::Ate, edAte},
                                                        {cfg::Dias, edDias},
                                                        {cfg::Inicio, edInicio},
                                                        {cfg::Fim, edFim}};
    for (const auto& [key, box] : boxes) {
        // Every box is set on each pass. The empty style clears a mark left by an earlier check,
        // so only the box of the reported key stays red.
        box->setStyleSheet(schedule.problemKey() == key
                               ? QStringLiteral("QLineEdit { border: 1px solid red; }")
                               : QString());
    }
    lbAgendaAviso->setVisible(schedule.broken());
}
