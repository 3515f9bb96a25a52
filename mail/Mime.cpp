#include "mail/Mime.h"

#include "core/Cp1252.h"

#include <QMimeDatabase>
#include <QStringDecoder>
// GLib names a field "signals", which Qt keeps as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
#include <memory>

namespace {

// GMime objects and strings, released with their owner's function.
struct LibererObjet {
    void operator()(gpointer o) const { g_object_unref(o); }
};
template <class T> using Objet = std::unique_ptr<T, LibererObjet>;
struct LibererTexte {
    void operator()(char* t) const { g_free(t); }
};
using Texte = std::unique_ptr<char, LibererTexte>;

void initialiser() {
    static const bool fait = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(fait)
}

QString utf8(const char* t) {
    return t ? QString::fromUtf8(t) : QString();
}

QString adresses(InternetAddressList* liste) {
    if (!liste || internet_address_list_length(liste) == 0)
        return {};
    const Texte t(internet_address_list_to_string(liste, nullptr, FALSE));
    return SurUneLigne(utf8(t.get()));
}

QByteArray contenu(GMimeDataWrapper* donnees) {
    if (!donnees)
        return {};
    const Objet<GMimeStream> flux(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(donnees, flux.get());
    GByteArray* octets = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(flux.get()));
    return QByteArray(reinterpret_cast<const char*>(octets->data), qsizetype(octets->len));
}

QByteArray ecrit(GMimeObject* objet) {
    const Objet<GMimeStream> flux(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(objet, nullptr, flux.get());
    GByteArray* octets = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(flux.get()));
    return QByteArray(reinterpret_cast<const char*>(octets->data), qsizetype(octets->len));
}

QString typeDe(GMimeObject* objet) {
    GMimeContentType* type = g_mime_object_get_content_type(objet);
    if (!type)
        return QStringLiteral("text/plain");
    const Texte t(g_mime_content_type_get_mime_type(type));
    return utf8(t.get()).toLower();
}

// A name for an attachment the mail left unnamed: its type's usual extension.
QString nomParDefaut(const QString& type) {
    const QString suffixe = QMimeDatabase().mimeTypeForName(type).preferredSuffix();
    return QStringLiteral("piece_jointe") + (suffixe.isEmpty() ? QString() : u'.' + suffixe);
}

void partie(GMimeObject*, GMimeObject* objet, gpointer donnees) {
    auto& parties = *static_cast<QList<PartieMessage>*>(donnees);
    PartieMessage p;
    p.typeContenu = typeDe(objet);
    if (GMIME_IS_MESSAGE_PART(objet)) {
        // An attached mail travels whole.
        GMimeMessage* inclus = g_mime_message_part_get_message(GMIME_MESSAGE_PART(objet));
        p.pieceJointe = true;
        p.nomFichier = QStringLiteral("message.eml");
        if (inclus)
            p.octets = ecrit(GMIME_OBJECT(inclus));
        parties << p;
        return;
    }
    if (!GMIME_IS_PART(objet))
        return; // a multipart container: its parts come one by one
    GMimePart* part = GMIME_PART(objet);
    const QString nom = SurUneLigne(utf8(g_mime_part_get_filename(part)));
    const bool texte = p.typeContenu.startsWith(QLatin1String("text/"));
    const QByteArray octets = contenu(g_mime_part_get_content(part));
    if (!nom.isEmpty() || g_mime_part_is_attachment(part) || !texte) {
        p.pieceJointe = true;
        p.nomFichier = nom.isEmpty() ? nomParDefaut(p.typeContenu) : nom;
        p.octets = octets;
    } else {
        const char* jeu = g_mime_object_get_content_type_parameter(objet, "charset");
        p.texte = DecoderTexte(octets, jeu ? QByteArrayView(jeu) : QByteArrayView());
    }
    parties << p;
}

} // namespace

QString SurUneLigne(const QString& texte) {
    QString r = texte;
    for (QChar& c : r)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return r.simplified();
}

QString DecoderTexte(QByteArrayView octets, QByteArrayView jeu) {
    if (!jeu.isEmpty()) {
        QStringDecoder decodeur(jeu.toByteArray().trimmed().constData());
        if (decodeur.isValid()) {
            const QString t = decodeur.decode(octets);
            if (!decodeur.hasError())
                return t;
        }
    }
    return cp1252::decodeUnlessUtf8(octets);
}

MessageLu LireMessage(QByteArrayView brut) {
    initialiser();
    MessageLu m;
    const Objet<GMimeStream> flux(g_mime_stream_mem_new_with_buffer(brut.data(), size_t(brut.size())));
    const Objet<GMimeParser> analyseur(g_mime_parser_new_with_stream(flux.get()));
    const Objet<GMimeMessage> message(g_mime_parser_construct_message(analyseur.get(), nullptr));
    if (!message)
        return m;
    if (InternetAddressList* de = g_mime_message_get_from(message.get());
        de && internet_address_list_length(de) > 0) {
        InternetAddress* a = internet_address_list_get_address(de, 0);
        m.nomExpediteur = SurUneLigne(utf8(internet_address_get_name(a)));
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
            m.adresseExpediteur =
                SurUneLigne(utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a))));
    }
    m.destinataires = adresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO));
    m.copies = adresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC));
    m.sujet = SurUneLigne(utf8(g_mime_message_get_subject(message.get())));
    if (GDateTime* d = g_mime_message_get_date(message.get())) {
        // The moment, shown later in the user's own time.
        m.date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d), Qt::UTC).toLocalTime();
    }
    g_mime_message_foreach(message.get(), partie, &m.parties);
    return m;
}
