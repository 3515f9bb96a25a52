// A private HOME for a benchmark run, made before the application: nothing of the user's own
// settings, store or files is read or written, and each run starts from nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class MaisonPrivee {
public:
    // horsEcran: windows are drawn offscreen unless the caller chose a platform.
    explicit MaisonPrivee(bool horsEcran = false) {
        const QString maison = m_dossier.path();
        qputenv("HOME", maison.toUtf8());
        qputenv("XDG_CONFIG_HOME", (maison + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (maison + QStringLiteral("/.local/share")).toUtf8());
        if (horsEcran && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    MaisonPrivee(const MaisonPrivee&) = delete;
    MaisonPrivee& operator=(const MaisonPrivee&) = delete;

private:
    QTemporaryDir m_dossier;
};
