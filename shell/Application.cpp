#include "shell/Application.h"

#include "core/Erreurs.h"
#include "shell/base/RapportErreur.h"

TApplicationBavardin::TApplicationBavardin(int& argc, char** argv) : QApplication(argc, argv) {
    // The desktop matches the windows to the installed menu entry by this name.
    setDesktopFileName(QStringLiteral("fr.quidam.Bavardin"));
}

bool TApplicationBavardin::notify(QObject* receveur, QEvent* e) {
    try {
        return QApplication::notify(receveur, e);
    } catch (const EBavardin& err) {
        RapportErreur(err.message());
    } catch (const std::exception& err) {
        RapportErreur(QString::fromLocal8Bit(err.what()));
    }
    return false;
}
