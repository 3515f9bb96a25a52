// BavardinMAJ: started by Bavardin (detached, without arguments) just before it ends, to put its
// update copy in place and start it again.
#include "core/Ucontexte.h"
#include "updater/MiseAJour.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // BAVARDINMAJ_ATTENTE_MS: how long to wait for the old instance, in milliseconds (tests only).
    bool lu = false;
    const int attente = qEnvironmentVariableIntValue("BAVARDINMAJ_ATTENTE_MS", &lu);
    const int code =
        ExecuterMiseAJour(QCoreApplication::applicationDirPath(),
                          lu && attente >= 0 ? std::chrono::milliseconds(attente) : kAttenteParDefaut);
    LibererContexte();
    return code;
}
