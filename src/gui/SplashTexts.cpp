/*
 * Supplies the notice window's heading, link and notice in three languages. The texts are kept as
 * UTF-8 constants and converted to Windows-1252 at each call, so a returned SplashTexts owns its
 * strings and nothing is shared between calls. A caller of SplashTextsFor must test the result
 * before using it, while DesignSplashTexts has a result in every case.
 */
#include "gui/SplashTexts.h"

#include "language/LanguageFiles.h"
#include "platform/Win1252.h"

#include <QString>

namespace {

// The texts are written here as UTF-8 source and become Windows-1252 bytes on the way out.
std::string bytes(const char* utf8) {
    // QString is the step between the two encodings: "ã" is the two bytes C3 A3 in UTF-8 and the
    // single byte E3 in Windows-1252.
    return win1252::fromUnicode(QString::fromUtf8(utf8));
}

// Portuguese and Spanish part their paragraphs with CR LF, English with two LF.
constexpr const char* PortugueseNotice =
    "Este software é distribuído gratuitamente pela Ombrena Tecnologia apenas como "
    "demonstração dos seus terminais de consulta TCP-IP. A Ombrena Tecnologia não se "
    "responsabiliza pelo seu funcionamento em estabelecimentos comerciais, e nenhuma empresa "
    "está autorizada a comercializá-lo.\r\n"
    "O software de demonstração é distribuído nesta forma, e a Ombrena Tecnologia "
    "compromete-se a não fazer nele nenhuma alteração.";

// The two LF leave an empty line between the paragraphs; the single CR LF of the other two notices
// just starts a new line.
constexpr const char* EnglishNotice =
    "This software is distributed free of charge by Ombrena Tecnologia solely as a "
    "demonstration of its TCP-IP price-checker terminals. Ombrena Tecnologia accepts no "
    "responsibility for its operation in commercial premises, and no company is authorised "
    "to sell it.\n\n"
    "The demonstration software is distributed in this form, and Ombrena Tecnologia "
    "undertakes to make no changes to it.";

constexpr const char* SpanishNotice =
    "Este software es distribuido gratuitamente por Ombrena Tecnologia solo como "
    "demostración de sus terminales de consulta TCP-IP. Ombrena Tecnologia no se "
    "responsabiliza por su funcionamiento en establecimientos comerciales, y ninguna "
    "empresa está autorizada a venderlo.\r\n"
    "El software de demostración se distribuye en esta forma, y Ombrena Tecnologia se "
    "compromete a no realizarle ninguna modificación.";

// The wording is that of PortugueseNotice, with fixed line breaks added inside the paragraphs, so
// a change to one text belongs in the other too.
constexpr const char* DesignNotice = "Este software é distribuído gratuitamente pela Ombrena "
                                     "Tecnologia apenas como demonstração\r\n"
                                     "dos seus terminais de consulta TCP-IP. A Ombrena "
                                     "Tecnologia não se responsabiliza\r\n"
                                     "pelo seu funcionamento em estabelecimentos comerciais, e "
                                     "nenhuma empresa está\r\n"
                                     "autorizada a comercializá-lo.\r\n"
                                     "\r\n"
                                     "O software de demonstração é distribuído nesta forma, e a "
                                     "Ombrena Tecnologia\r\n"
                                     "compromete-se a não fazer nele nenhuma alteração.";

} // namespace

std::optional<SplashTexts> SplashTextsFor(int code) {
    switch (code) {
    case language::Portuguese:
        return SplashTexts{bytes("Atenção"), bytes("Iniciar Programa"), bytes(PortugueseNotice)};
    case language::English:
        return SplashTexts{bytes("Warning"), bytes("Start"), bytes(EnglishNotice)};
    case language::Spanish:
        return SplashTexts{bytes("Atención"), bytes("Iniciar"), bytes(SpanishNotice)};
    default:
        return std::nullopt;
    }
}

// Not the same as the texts of code 9: the heading here is "Aviso" instead of "Atenção", and the
// notice carries its own line breaks.
SplashTexts DesignSplashTexts() {
    return SplashTexts{bytes("Aviso"), bytes("Iniciar Programa"), bytes(DesignNotice)};
}
