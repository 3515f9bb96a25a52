// Starting a program of the desktop: detached, with its parameters, never through a shell.
// Windows reach it through the interface so that tests can record instead of start.
#pragma once

#include <QString>
#include <QStringList>

class ILanceurProgrammes {
public:
    virtual ~ILanceurProgrammes() = default;
    // True when the program is found on PATH (or is an executable path).
    virtual bool installe(const QString& programme) const = 0;
    // False when it could not be started.
    virtual bool lancer(const QString& programme, const QStringList& arguments) = 0;
};

class TLanceurProgrammes final : public ILanceurProgrammes {
public:
    bool installe(const QString& programme) const override;
    bool lancer(const QString& programme, const QStringList& arguments) override;
};
