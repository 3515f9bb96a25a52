// Controls made with their object name, which the translation and the test driver go by.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLatin1String>
#include <QPushButton>
#include <QString>

template <class W> W* nomme(W* w, const char* nom) {
    w->setObjectName(QLatin1String(nom));
    return w;
}

inline QLabel* etiquette(QWidget* parent, const char* nom, const char* texte) {
    return nomme(new QLabel(QString::fromUtf8(texte), parent), nom);
}

inline QCheckBox* caseACocher(QWidget* parent, const char* nom, const char* texte) {
    return nomme(new QCheckBox(QString::fromUtf8(texte), parent), nom);
}

// Not a default button: Return in a field of the window must not press it.
inline QPushButton* bouton(QWidget* parent, const char* nom, const char* texte) {
    auto* b = nomme(new QPushButton(QString::fromUtf8(texte), parent), nom);
    b->setAutoDefault(false);
    return b;
}
