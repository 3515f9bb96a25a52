#include "shell/base/RapportErreur.h"

#include "shell/base/Boites.h"

#include <cstdio>

void RapportErreur(const QString& message) {
    std::fprintf(stderr, "Bavardin : %s\n", message.toLocal8Bit().constData());
    BoiteNonModale(nullptr, QMessageBox::Critical, message, QStringLiteral("_RapportErreur"));
}
