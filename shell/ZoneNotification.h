// What kind of tray the desktop gives: a StatusNotifier host (most current panels) reports a
// single activation and never a double click; the older system tray reports both. Qt picks
// the StatusNotifier host when the session bus has one, so the program asks the same question.
#pragma once

#include <QObject>

class TZoneNotification final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TZoneNotification)

public:
    explicit TZoneNotification(QObject* parent = nullptr);
    ~TZoneNotification() override;

    // Asks the session bus without waiting; the answer arrives through the event loop.
    void interroger();
    // True once the bus said that a StatusNotifier host serves the tray.
    bool sansDoubleClic() const { return m_sansDoubleClic; }
    bool repondu() const { return m_repondu; }

signals:
    void reponse();

private:
    void conclure(bool sansDoubleClic);

    bool m_sansDoubleClic = false;
    bool m_repondu = false;
};
