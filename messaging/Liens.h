// Where a clicked link leads: a web, mail or file address as typed, a mail address, an
// existing file or folder, or else a web address. No widget here.
#pragma once

#include <QString>

// The address to open for the text of a link.
QString CibleLien(const QString& texte);
