// The calendar: a month calendar with ISO week numbers, opened on today's date, its place kept
// in the settings when it is closed. Closing it frees it.
#pragma once

#include "shell/base/UFormBavardin.h"

class IPrincipale;
class QCalendarWidget;

class TForm_Calendrier final : public TForm_Bavardin {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Calendrier)

public:
    explicit TForm_Calendrier(IPrincipale& principale, QWidget* parent = nullptr);
    ~TForm_Calendrier() override;

    QCalendarWidget* MonthCalendar1() const { return m_calendrier; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    IPrincipale& m_principale;
    QCalendarWidget* m_calendrier = nullptr;
};
