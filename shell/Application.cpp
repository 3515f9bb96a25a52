#include "shell/Application.h"

#include "core/Erreurs.h"
#include "shell/base/RapportErreur.h"

TApplicationBavardin::TApplicationBavardin(int& argc, char** argv) : QApplication(argc, argv) {}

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
