#pragma once

#include "screens/ScreenSchedule.h"

#include <QWidget>

class QLabel;
class QLineEdit;

// The screen editor's schedule of a standby screen, under the heading lbAgenda: the boxes
// edDe, edAte (first and last day), edDias (days of the week), edInicio and edFim (hours),
// which hold the [Agenda] keys as typed, and the warning lbAgendaAviso, shown with the box
// of the first value the server would not understand marked (that screen is never shown).
class SchedulePanel : public QWidget {
    Q_OBJECT
public:
    explicit SchedulePanel(QWidget* parent);

    void PutText(const screens::ScheduleText& text);
    screens::ScheduleText Text() const;
    // The boxes take typing only while a standby screen is composed or edited.
    void EnableBoxes(bool on);

private:
    // The warning and the marked box follow every change of a box.
    void Check();

    QLineEdit* edDe;
    QLineEdit* edAte;
    QLineEdit* edDias;
    QLineEdit* edInicio;
    QLineEdit* edFim;
    QLabel* lbAgendaAviso;
};
