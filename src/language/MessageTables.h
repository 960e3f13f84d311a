#pragma once

#include <array>
#include <string>

// The short texts, message-box titles and message texts of the language in force
// (Windows-1252). Every entry is empty until a language is loaded.
struct MessageTables {
    std::array<std::string, 8> ObjectText{};
    std::array<std::string, 5> MessageBoxCaption{};
    std::array<std::string, 27> MessageBoxText{};

    void clear() { *this = MessageTables{}; }
};

// The entries the program uses, by what they say (Portuguese texts in the comments).
namespace message {

// ObjectText
inline constexpr int ServersClosed = 0;   // "Fechado": status panel with the servers off
inline constexpr int Connect = 1;         // "Conectar": tray item while the servers are off
inline constexpr int Disconnect = 2;      // "Desconectar": tray item while they are on
inline constexpr int Listening = 3;       // "Conectado...": tool tip of tbConectar
inline constexpr int NotListening = 4;    // "Desconectado...": tool tip of tbConectar
inline constexpr int PreviewCaption = 5;  // "Visualiza\xe7\xe3o:": a screen file chosen
inline constexpr int ConfigureSystem = 6; // "Configure o Sistema!": no product table
inline constexpr int SelectedField = 7;   // "Campo selecionado %d"

// MessageBoxCaption
inline constexpr int NoticeCaption = 0; // "Aviso"
inline constexpr int SocketError = 1;   // "Erro Socket"
inline constexpr int SaveCaption = 2;   // "Salvar"
inline constexpr int DeleteCaption = 3; // "Excluir"
inline constexpr int ExitCaption = 4;   // "Sair"

// MessageBoxText
inline constexpr int CreateSettingsFile = 0;     // no Configuracao.ini: create it?
inline constexpr int PortInUse = 1;              // "Porta Socket %d em uso ..."
inline constexpr int ConfirmExit = 2;            // "Deseja Encerrar o Aplicativo?"
inline constexpr int ConfirmSave = 3;            // "Salvar altera\xe7\xe3o?"
inline constexpr int ChooseCfgFile = 4;          // choose the .cfg file to edit
inline constexpr int ConfirmDelete = 5;          // "Excluir %s?"
inline constexpr int ConfirmReplace = 6;         // "Substituir arquivo?"
inline constexpr int CannotCreateFile = 7;       // the file could not be created
inline constexpr int AllFieldsRequired = 8;      // network setup: a field is empty
inline constexpr int MacLength = 9;              // the MAC address is not 12 digits
inline constexpr int CheckMac = 10;              // check the MAC address
inline constexpr int CheckLocalAddress = 11;     // check the local IP address
inline constexpr int CheckRemoteAddress = 12;    // check the remote IP address
inline constexpr int CheckMask = 13;             // check the network mask
inline constexpr int CheckGateway = 14;          // check the gateway
inline constexpr int CheckRouting = 15;          // check the routing
inline constexpr int BroadcastSent = 16;         // "Broadcast enviado com sucesso!"
inline constexpr int ExternalSearchOffline = 17; // "Pesquisa externa" CR LF "Off line"
inline constexpr int RestartNeeded = 18;         // "Necess\xe1rio reiniciar."
// The entries after these are the program's own: a language file written before them lacks
// them, and the built-in text of its language stands in.
inline constexpr int FirstAddedText = 19;
inline constexpr int NoImageEditor = 19;       // the new picture was made; nothing opens it
inline constexpr int TableTooManyLines = 20;   // "A tabela %s tem mais de %d linhas..."
inline constexpr int TableTooLarge = 21;       // "A tabela %s tem mais de %d bytes..."
inline constexpr int TableUnreadable = 22;     // "A tabela %s n\xe3o p\xf4de ser lida: %s"
inline constexpr int NameOutsideCodePage = 23; // a file name the settings file cannot hold
// Texts of the found screen on the terminals ("%s" stands for the value).
inline constexpr int WeighedItem = 24;    // "Produto pesado": a weighed label not in the table
inline constexpr int RegularPrice = 25;   // "De %s": the regular price beside a promotion's
inline constexpr int PromotionUntil = 26; // "at\xe9 %s": a promotion's last day (DD/MM)

} // namespace message
