/*
 * Builds the calendar window: a status-bar-less form with a black background, a narrow banner
 * image and a month calendar with ISO week numbers. The stored geometry is restored and pulled
 * back on screen, and the calendar is set to today. Closing the window saves its geometry and
 * tells the main window the calendar has ended.
 */
#include "accessories/UCalendrier.h"

#include "accessories/EcranVisible.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/MessagesPostes.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

TForm_Calendrier::TForm_Calendrier(IPrincipale& principale, QWidget* parent)
    : TForm_Bavardin(QStringLiteral("Form_Calendrier"), parent), m_principale(principale) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Calendrier"));
    statusBar()->hide();
    // The window is shorter than the banner: it shows the banner's foot, as it was designed.
    ImageGeneric()->setMinimumSize(34, 0);
    ImageGeneric()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    ImageGeneric()->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    QPalette noir = palette();
    noir.setColor(QPalette::Window, Qt::black);
    setPalette(noir);
    setAutoFillBackground(true);

    m_calendrier = new QCalendarWidget(Client());
    m_calendrier->setObjectName(QStringLiteral("MonthCalendar1"));
    m_calendrier->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    // ISO weeks are read in rows that begin on Monday.
    m_calendrier->setFirstDayOfWeek(Qt::Monday);
    m_calendrier->setGridVisible(false);
    QPalette bureau = m_calendrier->palette();
    // The calendar's cells take the application's window colour instead of the usual base colour.
    bureau.setColor(QPalette::Base, QApplication::palette().color(QPalette::Window));
    m_calendrier->setPalette(bureau);
    auto* l = new QVBoxLayout(Client());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_calendrier);
    resize(237, 206);

    // The saved geometry is applied first. RamenerSurEcran then moves the window back onto a
    // visible screen if that saved place lies off every screen.
    RestaurerFenetre();
    RamenerSurEcran(*this);
    // Selecting today alone would not move the shown month, so the page is set explicitly.
    m_calendrier->setSelectedDate(QDate::currentDate());
    m_calendrier->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    FormCreate();
}

// Destroyed without closing (the program ends): the geometry is not kept.
TForm_Calendrier::~TForm_Calendrier() = default;

void TForm_Calendrier::closeEvent(QCloseEvent* e) {
    // The geometry is saved before the main window is told, and it is saved only on close.
    SauverFenetre();
    PosterMessage(m_principale.cibleMessages(), WM_FIN_CALENDRIER);
    e->accept();
}
