// The application object: errors that no handler caught reach the general error report, so
// that the program shows them and goes on running.
#pragma once

#include <QApplication>

class TApplicationBavardin final : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TApplicationBavardin)

public:
    TApplicationBavardin(int& argc, char** argv);
    bool notify(QObject* receveur, QEvent* e) override;
};
