/*
 * Builds the text of a language file from one table that holds Portuguese, English and Spanish
 * side by side. BuiltInLanguageText walks the rows in order, opens a section whenever the section
 * name changes, lets cellOf pick the cell of the wanted language and writes it as a key=value
 * line. The text grows as UTF-8 and becomes Windows-1252 in one step at the end. Row order is
 * therefore line order in the files, and no state is kept between calls.
 */
#include "language/BuiltInLanguages.h"

#include "language/LanguageFiles.h"
#include "platform/Win1252.h"

#include <QString>
#include <string_view>

namespace language {
namespace {

// A value as one language file writes it. key is set where that file spells the key
// differently (the profile readers match keys without regard to case, so the spelling
// reaches the same control); a null value means the file has no line for the key.
struct Cell {
    // Null and empty differ: null leaves the line out, while an empty string would still write the
    // key and its equals sign with nothing after it.
    const char* value;
    // Left null, the row's own key is written. For sbEdit the English cell gives sbedit, so the
    // English text has sbedit=Edit where the Portuguese one has sbEdit=Editar. The override
    // belongs to one language and leaves the other two alone.
    const char* key = nullptr;
};

// A named null cell, so that a gap in the table is visibly intended. The Spanish column uses it
// for the caption fmConfiguracao: the Spanish text goes from lbSistemaPsq straight to TabSheet1,
// with no blank line between them.
constexpr Cell NoLine{nullptr};

// One key with its value in each language. The cells are filled by position, so two swapped cells
// compile and put the wrong language into a file. A cell left off the end of a row also compiles:
// its value becomes null and that language loses the line without any message.
struct Row {
    // The section name without brackets. A row placed away from its section's other rows would
    // open a second section of the same name, because the builder compares a row only with the
    // section it is in.
    const char* section;
    // Unique only within its section: the key 0 occurs in Object.Text, MessageBox.Caption and
    // MessageBox.Text.
    const char* key;
    // Also the text given for a code that cellOf does not know.
    Cell portugues;
    Cell english;
    Cell espanol;
};

// The section names are constants so that each is spelled once: a slip in a single row would split
// its section in two. The dot is an ordinary character of the name, and nothing here takes the two
// halves apart.
constexpr const char* PrincipalHint = "fmPrincipal.Hint";
// Some values here and in the Text sections are lists, with a semicolon after each entry.
// pmPrincipal has five entries in all three languages, the fourth a lone hyphen. The builder
// copies a list unsplit, so an entry added in one language has to be added at the same place in
// the others.
constexpr const char* PrincipalCaption = "fmPrincipal.Caption";
constexpr const char* PrincipalText = "fmPrincipal.Text";
// Spellings of a key that differ by language occur here: the Spanish cells of edPorta and edMoeda
// write EdPorta and EdMoeda. In the edBancoConsulta hint the words of the query are translated,
// but the placeholder :codigo is the same in all three languages and must stay so.
constexpr const char* ConfigHint = "fmConfiguracao.Hint";
constexpr const char* ConfigCaption = "fmConfiguracao.Caption";
// The entries of these lists also correspond by position: the database is the fourth entry of
// cbSistemaPSQ in each language.
constexpr const char* ConfigText = "fmConfiguracao.Text";
// The keys of this section and of the two MessageBox sections are numbers written as text. A new
// text takes the next free number; renumbering the old ones would change which text a number
// stands for.
constexpr const char* ObjectText = "Object.Text";
// The numbers do not pair a caption with a text: captions run from 0 to 4 and texts from 0 to 23.
constexpr const char* BoxCaption = "MessageBox.Caption";
// Marks such as %s and %d are copied as they stand. A translation must keep their kind and order:
// text 20 has %s for the table and then %d for the number of lines in each language, even where
// the words around them are arranged differently.
constexpr const char* BoxText = "MessageBox.Text";

// Every key line of the three files, in file order; rows of one section stand together and
// the sections follow in file order. The values are written here as UTF-8 source text and
// become Windows-1252 bytes when a file is built. Blanks at the start or end of a value are
// part of what the file holds (readers drop them); "#13#10" stays six characters in the file.
// clang-format off
constexpr Row Rows[] = {
    // [fmPrincipal.Hint]
    {PrincipalHint, "tbExplorar", {"Explorar"}, {"Explorer"}, {"Explorar"}},
    {PrincipalHint, "tbArquivoINI",
     {"Abrir arquivo de configuração"},
     {"Open configuration file"},
     {"Abrir archivo de configuración"}},
    {PrincipalHint, "tbRefresh", {"Atualizar valores"}, {"Update"}, {"Actualizar valores"}},
    {PrincipalHint, "tbLinguagem", {"Linguagem"}, {"Language"}, {"Lenguaje"}},
    {PrincipalHint, "tbConectar", {"Conectado"}, {"Connected"}, {"Conectado"}},
    {PrincipalHint, "tbConfiguracao",
     {"Configuração do sistema"},
     {"System setup"},
     {"Configuración del sistema"}},
    {PrincipalHint, "tbSair", {"Finalizar aplicativo"}, {"Finish"}, {"Finalizar aplicación"}},
    // [fmPrincipal.Caption]
    {PrincipalCaption, "lbLinguagem", {"Linguagem"}, {"Language"}, {"Lenguaje"}},
    {PrincipalCaption, "pmPrincipal",
     {"Visualizar;Desconectar;Atualizar Valores;-;Sair;"},
     {"View;Disconnect;Update;-; Exit;"},
     {"Ver;Desconectar;Actualizar Valores;-;Salir;"}},
    // The pages of the main window and the words of its live view.
    {PrincipalCaption, "tsConexoes", {"Conexões"}, {"Connections"}, {"Conexiones"}},
    {PrincipalCaption, "tsTerminais", {"Terminais"}, {"Terminals"}, {"Terminales"}},
    {PrincipalCaption, "lbTerminaisAoVivo",
     {"A tela de cada terminal, ao vivo. Clique duas vezes para ampliar."},
     {"Each terminal's screen, live. Double-click to enlarge."},
     {"La pantalla de cada terminal, en vivo. Doble clic para ampliar."}},
    {PrincipalCaption, "lbNenhumTerminal",
     {"Nenhum terminal conectou-se ainda."},
     {"No terminal has connected yet."},
     {"Ningún terminal se ha conectado todavía."}},
    {PrincipalCaption, "lbConectado", {"Conectado"}, {"Connected"}, {"Conectado"}},
    {PrincipalCaption, "lbDesconectado", {"Desconectado"}, {"Disconnected"}, {"Desconectado"}},
    {PrincipalCaption, "lbUltimoCodigo", {"Último código"}, {"Last code"}, {"Último código"}},
    // [fmPrincipal.Text]
    {PrincipalText, "StatusBar1", {"Socket;"}, {"Socket;;"}, {"Socket;"}},
    // [fmConfiguracao.Hint]
    {ConfigHint, "tbExplorer", {"Explorar"}, {"Explore"}, {"Explorar"}},
    {ConfigHint, "tbIniFile",
     {"Abrir arquivo de configuração"},
     {"Open configuration file"},
     {"Abrir archivo de configuración"}},
    {ConfigHint, "sbFonte", {"Caixa Fonte"}, {"Font type"}, {"Caja Fuente"}},
    {ConfigHint, "sbExcluir", {"Excluir"}, {"Delete"}, {"Eliminar"}},
    {ConfigHint, "sbSalvar", {"Salvar"}, {"Save"}, {"Guardar"}},
    {ConfigHint, "sbEdit", {"Editar"}, {"Edit", "sbedit"}, {"Editar"}},
    {ConfigHint, "sbNovo", {"Novo"}, {"New"}, {"Nuevo"}},
    {ConfigHint, "sbMSPaint",
     {"Criar arquivo BMP 64x128"},
     {"Create BMP file 64x128"},
     {"Crear archivo BMP 64x128"}},
    {ConfigHint, "edPorta",
     {"Porta de comunicação com os terminais."},
     {"Microterminal communication port."},
     {"Puerta de comunicación con los terminales.", "EdPorta"}},
    {ConfigHint, "edPSQ_Externa",
     {"Porta Socket para consulta externa."},
     {"Socket port for external search."},
     {"Puerta Socket para búsqueda externa."}},
    {ConfigHint, "edMoeda",
     {"Símbolo de moeda."},
     {"Currency symbol"},
     {"Símbolo de moneda.", "EdMoeda"}},
    {ConfigHint, "sbLimparCampo", {"Limpar Textos"}, {"Clear"}, {"Borrar Textos"}},
    {ConfigHint, "edMAC",
     {"Endereço MAC da placa"},
     {"Board MAC Address"},
     {"Dirección MAC de la tarjeta"}},
    {ConfigHint, "edGateway",
     {"Gateway de rede"},
     {"Network Gateway"},
     {"Dirección IP del Gateway."}},
    {ConfigHint, "cbIPRemoto", {"IP Remoto"}, {"Remote IP"}, {"IP Remota"}},
    {ConfigHint, "edIPLocal", {"IP Local"}, {"Local IP"}, {"IP Local"}},
    {ConfigHint, "edSSID",
     {"Nome da rede sem fio"},
     {"Name of the wireless network"},
     {"Nombre de red inalámbrica"}},
    {ConfigHint, "edMask", {"Mascara de rede"}, {"Subnet mask"}, {"máscara de subred"}},
    {ConfigHint, "edPortaRemota", {"Porta Remota"}, {"Remote Port"}, {"Puerta remota"}},
    {ConfigHint, "edPortaLocal", {"Porta Local"}, {"Local Port"}, {"Puerta Local"}},
    {ConfigHint, "edSenha",
     {"Senha da rede sem fio"},
     {"Wireless network password"},
     {"Contraseña de red inalámbrica"}},
    {ConfigHint, "btBroad",
     {"Enviar pacote de configuração"},
     {"Send configuration package"},
     {"Enviar paquete de configuración"}},
    // Fields added to the settings tab: every caption and tool tip has its line.
    {ConfigHint, "edTabelaProduto",
     {"Arquivo texto contendo  a tabela de produtos."},
     {"Text file holding the product table."},
     {"Archivo de texto con la tabla de productos."}},
    {ConfigHint, "edPermitidos",
     {"Endereços IP que podem conectar como programa de pesquisa, separados por vírgula."},
     {"IP addresses that may connect as the search program, separated by commas."},
     {"Direcciones IP que pueden conectarse como programa de búsqueda, separadas por comas."}},
    {ConfigHint, "edBancoDriver",
     {"QSQLITE, QPSQL, QMYSQL, QODBC, QIBASE"},
     {"QSQLITE, QPSQL, QMYSQL, QODBC, QIBASE"},
     {"QSQLITE, QPSQL, QMYSQL, QODBC, QIBASE"}},
    {ConfigHint, "edBancoSenha",
     {"Vazio: a senha gravada é mantida."},
     {"Empty: the stored password is kept."},
     {"Vacío: se mantiene la contraseña guardada."}},
    {ConfigHint, "edBancoConsulta",
     {"SELECT descrição, preço, observação ... WHERE código = :codigo"},
     {"SELECT description, price, note ... WHERE code = :codigo"},
     {"SELECT descripción, precio, observación ... WHERE código = :codigo"}},
    {ConfigHint, "edBancoCodigo",
     {"Código para testar a consulta"},
     {"Code to test the query"},
     {"Código para probar la consulta"}},
    // [fmConfiguracao.Caption]
    {ConfigCaption, "TabSheet4", {"Texto"}, {"Text"}, {"Texto"}},
    {ConfigCaption, "TabSheet5", {"Rede"}, {"Network"}, {"Red"}},
    {ConfigCaption, "TabSheet6", {"HTML"}, {"HTML"}, {"HTML"}},
    {ConfigCaption, "lbArquivoHtml", {"Arquivo HTML"}, {"HTML File"}, {"Archivo HTML"}},
    {ConfigCaption, "lbResource", {"Recurso Nome"}, {"Resource Name"}, {"Recurso nombre"}},
    {ConfigCaption, "lbSistemaPsq",
     {"Sistema de Pesquisa"},
     {"Search System"},
     {"Sistema de búsqueda"}},
    {ConfigCaption, "fmConfiguracao", {"Configuração"}, {"Configuration "}, NoLine},
    {ConfigCaption, "TabSheet1", {"Configuração"}, {"Configuration"}, {"Configuración"}},
    {ConfigCaption, "lbPorta", {"Porta"}, {"Port"}, {"Puerta"}},
    {ConfigCaption, "lbPortaSck2",
     {"Pesquisa por socket"},
     {"Search by socket"},
     {"Búsqueda por socket"}},
    {ConfigCaption, "cbPesquisaExterna",
     {"Pesquisa externa"},
     {"External search"},
     {"Búsqueda externa"}},
    {ConfigCaption, "lbTabelaProduto",
     {"Tabela de Produtos"},
     {"Product table"},
     {"Tabla de Productos"}},
    {ConfigCaption, "sbOpenFile", {"..."}, {"..."}, {"..."}},
    {ConfigCaption, "lbTempoConsulta",
     {"Tempo exibição da consulta"},
     {"Time - search display"},
     {"Tiempo - visualización de la búsqueda"}},
    {ConfigCaption, "lbTempoStandby",
     {"Tempo mensagem Standby"},
     {"Time - standby"},
     {"Tiempo - mensaje en espera"}},
    {ConfigCaption, "lbNumChar",
     {"Numero de caracteres por linha"},
     {"Number of characters"},
     {"Numero de caracteres por línea"}},
    {ConfigCaption, "lbFormatacao",
     {"Formatação do arquivo"},
     {"File formatting"},
     {"Formato del archivo"}},
    {ConfigCaption, "lbMoeda", {"Moeda"}, {"Currency"}, {"Moneda"}},
    {ConfigCaption, "btmOK", {"Salvar"}, {"Save"}, {"Guardar"}},
    {ConfigCaption, "btnCancelaLoad", {"Cancela"}, {"Cancel"}, {"Cancela"}},
    {ConfigCaption, "btnAbrirArquivo", {"Abrir Arquivo"}, {"Open file"}, {"Abrir archivo"}},
    {ConfigCaption, "TabSheet2", {"Mensagem"}, {"Message"}, {"Mensaje"}},
    {ConfigCaption, "lbArquivoBMP",
     {"Plano de Fundo - Arquivo (.bmp)"},
     {"Background - File (.bmp)"},
     {"Plano de fondo - Archivo (.bmp)"}},
    {ConfigCaption, "lbArquivoCFG",
     {"Configuração das  Telas  - Arquivo (.cfg)"},
     {"Display settings - File (.cfg)"},
     {"Configuración de las Pantallas - Archivo (.cfg)"}},
    {ConfigCaption, "lbVisualizacao", {"Visualização:"}, {"View:"}, {"Visualización:"}},
    {ConfigCaption, "lbTexto", {"Texto"}, {"Text"}, {"Texto"}},
    {ConfigCaption, "lbX", {"X"}, {"X"}, {"X"}},
    {ConfigCaption, "lbTamanho", {"Tamanho"}, {"Size"}, {"Tamaño"}},
    {ConfigCaption, "lbFonte", {"Fonte"}, {"Font"}, {"Fuente"}},
    {ConfigCaption, "lbEstilo", {"Estilo"}, {"Style"}, {"Estilo"}},
    {ConfigCaption, "lbY", {"Y"}, {"Y"}, {"Y"}},
    {ConfigCaption, "cbTelaInvertida",
     {"Tela Invertida"},
     {"Inverted screen"},
     {"Pantalla Invertida"}},
    {ConfigCaption, "pmGrid",
     {"Excluir Coluna;Salvar Arquivo;"},
     {"Delete column; Save file;"},
     {"Eliminar Columna;Guardar Archivo;"}},
    {ConfigCaption, "pmExcluir",
     {"Excluir Arquivo CFG;CFG Padrão;Excluir Arquivo BMP;"},
     {"Delete CFG file;CFG Default;Delete BMP file;"},
     {"Eliminar archivo CFG;CFG Estándar;Eliminar archivo BMP;"}},
    {ConfigCaption, "lbDeletePlano",
     {" Remover plano de fundo"},
     {"Remove background"},
     {" Eliminar fondo"}},
    {ConfigCaption, "lbMac", {"Endereço MAC"}, {"MAC Address"}, {"Dirección MAC"}},
    {ConfigCaption, "lbGateway", {"Gateway"}, {"Gateway"}, {"Gateway"}},
    {ConfigCaption, "lbIPRemoto", {"IP - Computador"}, {"IP - Computer"}, {"IP - Ordenador"}},
    {ConfigCaption, "lbIPLocal", {"IP - Plinvard"}, {"IP - Plinvard"}, {"IP - Plinvard"}},
    {ConfigCaption, "lbSSID", {"SSID"}, {"SSID"}, {"SSID"}},
    {ConfigCaption, "lbMask", {"Máscara de sub-rede"}, {"Subnet Mask"}, {"Máscara de subred"}},
    {ConfigCaption, "lbPortaRemota",
     {"Porta - Apliacação"},
     {"Port - Application"},
     {"Puerta - Aplicación"}},
    {ConfigCaption, "lbPortaLocal",
     {"Porta - Plinvard"},
     {"Port- Plinvard"},
     {"Puerta - Plinvard"}},
    {ConfigCaption, "lbChave", {"Senha"}, {"Password"}, {"Contraseña"}},
    {ConfigCaption, "btBroad", {"Broadcast"}, {"Broadcast"}, {"Broadcast"}},
    {ConfigCaption, "lbPermitidos",
     {"Endereços permitidos"},
     {"Allowed addresses"},
     {"Direcciones permitidas"}},
    {ConfigCaption, "lbTempoLimite",
     {"Tempo limite (segundos)"},
     {"Time limit (seconds)"},
     {"Tiempo límite (segundos)"}},
    {ConfigCaption, "TabSheet7",
     {"Banco de dados"},
     {"Database"},
     {"Base de datos"}},
    {ConfigCaption, "lbBancoDriver",
     {"Driver"},
     {"Driver"},
     {"Controlador"}},
    {ConfigCaption, "lbBancoServidor",
     {"Servidor"},
     {"Server"},
     {"Servidor"}},
    {ConfigCaption, "lbBancoPorta",
     {"Porta"},
     {"Port"},
     {"Puerta"}},
    {ConfigCaption, "lbBancoBase",
     {"Base de dados"},
     {"Database name"},
     {"Base de datos"}},
    {ConfigCaption, "lbBancoUsuario",
     {"Usuário"},
     {"User"},
     {"Usuario"}},
    {ConfigCaption, "lbBancoSenha",
     {"Senha"},
     {"Password"},
     {"Contraseña"}},
    {ConfigCaption, "lbBancoConsulta",
     {"Consulta (SQL)"},
     {"Query (SQL)"},
     {"Consulta (SQL)"}},
    {ConfigCaption, "lbBancoTempoLimite",
     {"Tempo limite (segundos)"},
     {"Time limit (seconds)"},
     {"Tiempo límite (segundos)"}},
    {ConfigCaption, "btBancoTestar",
     {"Testar"},
     {"Test"},
     {"Probar"}},
    {ConfigCaption, "lbURL", {"URL"}, {"URL"}, {"URL"}},
    {ConfigCaption, "TabSheet3", {"UDP"}, {"UDP"}, {"UDP"}},
    {ConfigCaption, "lbBancoNaoEncontrado",
     {"Código não encontrado."},
     {"Code not found."},
     {"Código no encontrado."}},
    // [fmConfiguracao.Text]
    {ConfigText, "cbSistemaPSQ",
     {"Texto;Rede;HTML;Banco de dados;"},
     {"Text;Network;HTML;Database;"},
     {"Texto;Red;HTML;Base de datos;"}},
    {ConfigText, "cbTipoDoArquivo",
     {"Comando Separado Virgula;Separado por Espaço;"},
     {" Comma-separated command;Space-separated command;"},
     {"Archivo CSV;Archivo Espacio;"}},
    // [Object.Text]
    {ObjectText, "0", {"Fechado"}, {"Close"}, {"Cerrado"}},
    {ObjectText, "1", {"Conectar"}, {"Connect"}, {"Conectar"}},
    {ObjectText, "2", {"Desconectar"}, {"Disconnect"}, {"Desconectar"}},
    {ObjectText, "3", {"Conectado..."}, {"Connected..."}, {"Conectado..."}},
    {ObjectText, "4", {"Desconectado..."}, {"Offline..."}, {"Desconectado..."}},
    {ObjectText, "5", {"Visualização:"}, {"Display:"}, {"Visualización:"}},
    {ObjectText, "6", {"Configure o Sistema!"}, {"Unconfigured system"}, {"Configure el sistema!"}},
    {ObjectText, "7", {"Campo selecionado %d"}, {"Selected field %d"}, {"Campo seleccionado %d"}},
    // [MessageBox.Caption]
    {BoxCaption, "0", {"Aviso"}, {"Warning"}, {"Advertencia"}},
    {BoxCaption, "1", {"Erro Socket"}, {"Socket error"}, {"Erro Socket"}},
    {BoxCaption, "2", {"Salvar"}, {"Save"}, {"Guardar"}},
    {BoxCaption, "3", {"Excluir"}, {"Delete"}, {"Eliminar"}},
    {BoxCaption, "4", {"Sair"}, {"Exit"}, {"Salir"}},
    // [MessageBox.Text]
    {BoxText, "0",
     {"Não existe arquivo de configuração.#13#10Deseja criar?"},
     {"There is no configuration file.#13#10Do you want to create?"},
     {"No hay archivo de configuración.#13#10¿Desea crear?"}},
    {BoxText, "1",
     {"Porta Socket %d em uso por outra aplicação."},
     {"Socket port %d in use by another application."},
     {"Puerto Socket %d en uso por otra aplicación"}},
    {BoxText, "2",
     {"Deseja Encerrar o Aplicativo?"},
     {"Do you want to quit the application?"},
     {"¿Desea cerrar la aplicación?"}},
    {BoxText, "3", {"Salvar alteração?"}, {"Save change?"}, {"¿Guardar cambio? "}},
    {BoxText, "4",
     {"Selecione o arquivo CFG que deseja editar."},
     {"Select the CFG file you want to edit."},
     {"Seleccione el archivo CFG que desea editar."}},
    {BoxText, "5", {"Excluir %s?"}, {"Delete %s?"}, {"¿Eliminar %s?"}},
    {BoxText, "6", {"Substituir arquivo?"}, {"Replace file?"}, {"¿Reemplazar archivo?"}},
    {BoxText, "7",
     {"Não foi possível criar o arquivo."},
     {"Could not create file."},
     {"No se pudo crear el archivo!"}},
    {BoxText, "8",
     {"Todos  os campos devem estar preenchidos!"},
     {" All fields must be filled in!"},
     {"Todos los campos deben estar llenos!"}},
    {BoxText, "9",
     {"MAC Address não contem 12 digitos."},
     {" MAC Address does not contain 12 digits."},
     {"MAC Address no contiene 12 dígitos."}},
    {BoxText, "10",
     {"Verifique endereço MAC Address."},
     {"Check MAC address."},
     {"Compruebe la dirección MAC Address."}},
    {BoxText, "11",
     {"Verifique endereço IP Local."},
     {"Check Local IP address."},
     {"Compruebe la dirección IP local."}},
    {BoxText, "12",
     {"Verifique endereço IP Remoto."},
     {"Check Remote IP address."},
     {"Compruebe la dirección IP remota."}},
    {BoxText, "13",
     {"Verifique mascara de rede."},
     {"Check the sub-net mask."},
     {"Compruebe la máscara de red."}},
    {BoxText, "14", {"Verifique Gateway."}, {"Check Gateway."}, {"Comprobar Gateway."}},
    {BoxText, "15",
     {"Verifique o roteamento de rede."},
     {"Check Local IP, Remote IP and Gateway."},
     {"Compruebe IP local, IP remoto y Gateway."}},
    {BoxText, "16",
     {"Broadcast enviado com sucesso!"},
     {"Broadcast successfully sent!"},
     {"Broadcast enviado con éxito!"}},
    {BoxText, "17",
     {"Pesquisa externa#13#10Off line"},
     {"External search#13#10Off line"},
     {"Búsqueda externa#13#10Off Line"}},
    {BoxText, "18",
     {"Necessário reiniciar."},
     {"Restart Application"},
     {"Reiniciar la aplicación"}},
    {BoxText, "19",
     {"A imagem foi criada, mas nenhum editor de imagens foi encontrado para abri-la."},
     {"The picture was created, but no image editor was found to open it."},
     {"La imagen fue creada, pero no se encontró ningún editor de imágenes para abrirla."}},
    {BoxText, "20",
     {"A tabela %s tem mais de %d linhas e não foi carregada."},
     {"The table %s has more than %d lines and was not loaded."},
     {"La tabla %s tiene más de %d líneas y no se cargó."}},
    {BoxText, "21",
     {"A tabela %s tem mais de %d bytes e não foi carregada."},
     {"The table %s has more than %d bytes and was not loaded."},
     {"La tabla %s tiene más de %d bytes y no se cargó."}},
    {BoxText, "22",
     {"A tabela não pôde ser lida: %s"},
     {"The table could not be read: %s"},
     {"No se pudo leer la tabla: %s"}},
    {BoxText, "23",
     {"O nome %s tem letras que o arquivo de configuração não guarda. Escolha um arquivo de outro nome."},
     {"The name %s has letters that the settings file cannot hold. Choose a file with another name."},
     {"El nombre %s tiene letras que el archivo de configuración no guarda. Elija un archivo con otro nombre."}},
};
// clang-format on

const Cell& cellOf(const Row& row, int code) {
    // Every code except English and Spanish falls to the default and gets Portuguese, so an
    // unknown code yields a complete text and not an error. A further language needs a case here
    // as well as a new cell in Row, or it would silently come out in Portuguese.
    switch (code) {
    case English:
        return row.english;
    case Spanish:
        return row.espanol;
    default:
        return row.portugues;
    }
}

} // namespace

// Returns the whole file content for the language code as Windows-1252 bytes and writes no file
// itself. For English the text starts with [fmPrincipal.Hint], then tbExplorar=Explorer, each line
// ended by a carriage return and a line feed. Every call builds the string anew.
std::string BuiltInLanguageText(int code) {
    std::string utf8;
    // Null means that no section has been opened yet, which keeps an empty line from appearing
    // above the first header.
    const char* section = nullptr;
    for (const Row& row : Rows) {
        // The null test has to come first, since a string_view must not be made from a null
        // pointer. The names are compared as text and not as addresses, so a row that spelled its
        // section out as a literal would still join the right one.
        if (section == nullptr || std::string_view(section) != row.section) {
            if (section != nullptr) {
                utf8 += "\r\n"; // the empty line that closes every section but the last
            }
            section = row.section;
            // The header is written before the cell is looked at, so a section in which a language
            // had no values would still appear, with no lines under it.
            utf8 += std::string("[") + section + "]\r\n";
        }
        const Cell& cell = cellOf(row, code);
        // This test also protects the concatenation below, because appending a null char pointer
        // to a std::string is undefined.
        if (cell.value != nullptr) {
            // Nothing is escaped. The edBancoConsulta value has an equals sign of its own, so its
            // line holds two, and only the first one ends the key. A line break typed into a value
            // would cut the line in two, which is why breaks are written as #13#10.
            utf8 +=
                std::string(cell.key != nullptr ? cell.key : row.key) + "=" + cell.value + "\r\n";
        }
    }
    // Converting once at the end keeps the loop working on plain bytes. An accented letter takes
    // two bytes in UTF-8 and one in Windows-1252: the c with cedilla goes from C3 A7 to E7, so the
    // result is shorter than utf8. A new value should use only characters that Windows-1252 has,
    // as there is no byte for the others. The length is passed explicitly, with a cast because
    // qsizetype is signed and size() is not.
    return win1252::fromUnicode(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace language
