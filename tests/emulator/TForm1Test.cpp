/*
 * Tests the emulator's main window through its own controls: texts are typed, buttons clicked, and
 * the status panels, fields and relay bytes compared. The Window fixture puts a product file into
 * a temporary program folder before it creates the form, since the form reads that file while it
 * is being constructed. Tests that need a server call connectTo() first and then request(), which
 * returns once the client has read the bytes. The MissingFile tests leave the folder empty and
 * answer the dialogs that the constructor then opens.
 */
#include "TForm1.h"
#include "RelayStandIn.h"
#include "support/Loopback.h"
#include "support/ModalAnswer.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>

using brevindo::SearchClient;

namespace {

// The bytes are copied undecoded, so the temporary file keeps the encoding of the original.
std::string fixture() {
    QFile file(QStringLiteral(EMULATOR_DATA "Produtos.txt"));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// A free loopback port with nobody listening on it.
quint16 closedPort() {
    // Port 0 lets the system pick a free port. Its number has to be read before close(), because a
    // server that no longer listens reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        // This has to come before the form is created; without the file the constructor would open
        // a modal dialog and the test would hang on it.
        folder.write("Produtos.txt", fixture());
        form = std::make_unique<TForm1>(QString::fromStdString(folder.path()));
        // Qt calls slots in the order they were connected, so the panel is read after any slot
        // that the form connected in its constructor.
        QObject::connect(&form->client(), &SearchClient::statusChanged,
                         [this] { statuses << form->StatusPanel(1); });
    }
    void connectTo(RelayStandIn& relay) {
        // The port has to be in the field before the click, which starts the connection with it.
        form->edPorta->setText(relay.portText());
        form->btInicia->click();
        ASSERT_TRUE(relay.accept());
        ASSERT_TRUE(WaitUntil([this] { return form->StatusPanel(1) == "Conectado!"; }));
    }
    // Sends a request and waits until the window's client has read it.
    void request(RelayStandIn& relay, const std::string& text) {
        const qint64 before = form->client().ReceivedBytes();
        relay.send(text);
        ASSERT_TRUE(WaitUntil([&] {
            return form->client().ReceivedBytes() >= before + static_cast<qint64>(text.size());
        }));
    }

    // Declared before the form, so the folder outlives the window that uses it.
    TempFolder folder;
    std::unique_ptr<TForm1> form;
    QStringList statuses;
};

TEST_F(Window, StartsWithTheControlsOfTheDesign) {
    EXPECT_EQ(form->windowTitle(), "Plinvard");
    EXPECT_EQ(form->width(), 290);
    EXPECT_EQ(form->height(), 280);
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->CheckBox1->text(), "Automático");
    EXPECT_EQ(form->edIP->text(), "127.0.0.1");
    EXPECT_EQ(form->edPorta->text(), "5050");
    EXPECT_EQ(form->edTabela->text(), "Produtos.txt");
    EXPECT_EQ(form->btInicia->text(), "Iniciar");
    EXPECT_TRUE(form->btInicia->isEnabled());
    EXPECT_EQ(form->btFechar->text(), "Fechar");
    EXPECT_FALSE(form->btFechar->isEnabled());
    // The window is never shown here, so isVisible() would be false for its children in any case.
    // isHidden() tells whether the panel itself was hidden.
    EXPECT_TRUE(form->Panel1->isHidden());
    EXPECT_EQ(form->Panel1->width(), 346);
    EXPECT_TRUE(form->edCodigo->text().isEmpty());
    EXPECT_EQ(form->edDesc->text(), "PASTILHA TIC TAC MENTA");
    EXPECT_EQ(form->edPreco->text(), "165");
    EXPECT_EQ(form->edObs->text(), "Pague 2 Leve 3");
    EXPECT_EQ(form->Button1->text(), "Envia");
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_EQ(form->StatusPanel(0), "Status");
    EXPECT_EQ(form->StatusPanel(1), "");
    EXPECT_EQ(form->StatusPanel(2), "");
    EXPECT_FALSE(form->client().Timer1.isActive());
    // The product file of the program folder was read at creation.
    EXPECT_EQ(form->products().Lines().size(), 3u);
}

TEST_F(Window, AutomaticBoxSwitchesTheManualPanel) {
    form->CheckBox1->click();
    // The window grows by exactly the width of the panel: 290 + 346 = 636.
    EXPECT_EQ(form->width(), 636);
    EXPECT_FALSE(form->Panel1->isHidden());
    EXPECT_FALSE(form->client().Automatic());
    form->CheckBox1->click();
    EXPECT_EQ(form->width(), 290);
    EXPECT_TRUE(form->Panel1->isHidden());
    EXPECT_TRUE(form->client().Automatic());
}

TEST_F(Window, RetriesAClosedPortUntilFechar) {
    form->edPorta->setText(QString::number(closedPort()));
    form->btInicia->click();
    EXPECT_EQ(form->StatusPanel(1), "Conectando...");
    EXPECT_FALSE(form->btInicia->isEnabled());
    EXPECT_TRUE(form->btFechar->isEnabled());
    // Two whole cycles: the second attempt comes from the 2000 ms timer.
    const QStringList cycle{"Conectando...", "Sem Conexão!", "Conectando...", "Sem Conexão!"};
    // The limit leaves room for one 2000 ms delay and two refused attempts. More statuses may have
    // come in by then, so only the first four are compared.
    ASSERT_TRUE(WaitUntil([&] { return statuses.size() >= 4; }, 8000))
        << statuses.join(" | ").toStdString();
    EXPECT_EQ(statuses.mid(0, 4), cycle);
    EXPECT_TRUE(form->client().Timer1.isActive());

    form->btFechar->click();
    EXPECT_EQ(form->StatusPanel(1), "Conexão fechada!");
    EXPECT_TRUE(form->btInicia->isEnabled());
    EXPECT_FALSE(form->btFechar->isEnabled());
    EXPECT_FALSE(form->client().Timer1.isActive());
    // No attempt follows: the status stays after more than one retry delay.
    statuses.clear();
    Pump(2500);
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(" | ").toStdString();
    EXPECT_EQ(form->StatusPanel(1), "Conexão fechada!");
}

TEST_F(Window, AnswersARelayedRequestFromTheProductFile) {
    RelayStandIn relay;
    connectTo(relay);
    request(relay, "5;7891000100103");
    const std::string reply = "5;7891000100103;ARROZ TIPO 1 5KG;2490;OFERTA;";
    EXPECT_EQ(relay.takeReply(reply), reply);
}

TEST_F(Window, ServerGoneIsDisconnectedThenConnectedAgain) {
    RelayStandIn relay;
    connectTo(relay);
    // Drops the statuses of the first connection, so the list below holds just what the closing
    // server caused.
    statuses.clear();
    relay.peer()->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([this] { return form->StatusPanel(1) == "Desconectado!"; }));
    // A server that closes is a disconnect, not a connection failure.
    EXPECT_EQ(statuses, QStringList{"Desconectado!"});
    // Fechar stays enabled while the client waits for its next attempt, so the user can still stop
    // the retries.
    EXPECT_TRUE(form->btFechar->isEnabled());
    ASSERT_TRUE(relay.accept(5000)); // after the 2000 ms delay
    EXPECT_TRUE(WaitUntil([this] { return form->StatusPanel(1) == "Conectado!"; }));
}

TEST_F(Window, ManualModeTakesTheRequestAndEnviaSendsTheTypedFields) {
    RelayStandIn relay;
    connectTo(relay);
    form->CheckBox1->click();

    // The call returns after the client has read these bytes, so the next request cannot join them
    // in one read.
    request(relay, "7;999");
    request(relay, "7;123"); // replaces the first, which gets no reply
    EXPECT_EQ(form->edCodigo->text(), "7;123");
    form->Button1->click();
    // The reply is the held request followed by the three edit boxes, each closed with ";".
    const std::string reply = "7;123;PASTILHA TIC TAC MENTA;165;Pague 2 Leve 3;";
    EXPECT_EQ(relay.takeReply(reply), reply);
    EXPECT_EQ(form->StatusPanel(2).toStdString(), reply);
    EXPECT_TRUE(form->edCodigo->text().isEmpty());

    request(relay, "12;7891000200200");
    form->edDesc->setText("FEIJÃO");
    form->edPreco->setText("899");
    form->edObs->setText("");
    form->Button1->click();
    // The typed "Ã" leaves as the single byte C3, as in the product file, not as two UTF-8 bytes.
    const std::string typed = "12;7891000200200;FEIJ\xC3O;899;;";
    EXPECT_EQ(relay.takeReply(typed), typed);

    // With no request held, the text is shown but nothing is sent.
    form->Button1->click();
    EXPECT_EQ(form->StatusPanel(2), ";FEIJÃO;899;;");
    // Asking for one byte makes the relay wait its whole timeout, so an unwanted reply would have
    // time to arrive.
    EXPECT_EQ(relay.takeReply("x"), "");
}

TEST_F(Window, ARequestTooLongIsDroppedAndSaid) {
    RelayStandIn relay;
    connectTo(relay);
    // One byte over the limit is the shortest request that has to be dropped.
    request(relay, std::string(SearchClient::kMaxRequest + 1, '7'));
    EXPECT_TRUE(form->StatusPanel(2).contains("descartado")) << form->StatusPanel(2).toStdString();
}

TEST_F(Window, EnviaWithoutConnectionSendsNothingAndEmptiesTheCode) {
    form->CheckBox1->click();
    // No relay can deliver a request here, so the code is typed in directly. The panel shows the
    // composed text even though it cannot be sent.
    form->edCodigo->setText("7;123");
    form->Button1->click();
    EXPECT_EQ(form->StatusPanel(2), "7;123;PASTILHA TIC TAC MENTA;165;Pague 2 Leve 3;");
    EXPECT_TRUE(form->edCodigo->text().isEmpty());
}

// The product file missing from the program folder: the open dialog asks for one.
class MissingFile : public ::testing::Test {
protected:
    // Two separate folders, so that a path in a result tells which of them was used.
    TempFolder programFolder;
    TempFolder elsewhere;
};

TEST_F(MissingFile, ChosenFileIsLoadedAndNamed) {
    elsewhere.write("Lista.txt", "123;ARROZ;990;OFERTA;\n");
    const QString chosen = QString::fromStdString(elsewhere.file("Lista.txt"));
    // Has to exist before the form, because the dialog runs inside the form's constructor, which
    // does not return until the dialog is closed.
    ModalAnswer answer([&](QWidget& dialog) {
        auto* open = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(open, nullptr);
        open->selectFile(chosen);
        static_cast<QDialog*>(open)->accept(); // QFileDialog::accept, protected there
    });
    TForm1 form(QString::fromStdString(programFolder.path()));
    EXPECT_EQ(answer.count(), 1);
    // A chosen file is named by its full path, unlike the bare "Produtos.txt" of a normal start.
    EXPECT_EQ(form.edTabela->text(), chosen);
    EXPECT_EQ(form.products().AutomaticReply("7;123"), "7;123;ARROZ;990;OFERTA;");
}

TEST_F(MissingFile, CancelledDialogLeavesTheProgramFoldersFileAndSaysItIsMissing) {
    const QString previous = QDir::currentPath();
    // With another current folder, a file name resolved against it would give a path different
    // from the one expected below.
    QDir::setCurrent(QString::fromStdString(elsewhere.path()));
    QStringList seen;
    const auto close = [&](QWidget& dialog) {
        if (auto* open = qobject_cast<QFileDialog*>(&dialog)) {
            seen << "open";
            open->reject();
        } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            seen << "error: " + box->text();
            box->accept();
        }
    };
    // Two dialogs follow each other: the open dialog, then the error box. The same handler closes
    // either by its type and notes the order in seen.
    ModalAnswer first(close);
    ModalAnswer second(close);
    TForm1 form(QString::fromStdString(programFolder.path()));
    // Restored before the first assertion that could leave the test early, since the current
    // folder is shared by the whole process.
    QDir::setCurrent(previous);

    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], "open");
    // The program's folder, not the folder it was started from; the window's language.
    const QString expected = QString::fromStdString(programFolder.file("Produtos.txt"));
    EXPECT_TRUE(seen[1].contains(expected)) << seen[1].toStdString();
    EXPECT_TRUE(seen[1].startsWith(QString::fromUtf8("error: Não foi possível abrir o arquivo")))
        << seen[1].toStdString();
    EXPECT_EQ(form.edTabela->text(), expected);
    // An empty list still answers: the code is not found, so the reply carries three empty fields.
    EXPECT_TRUE(form.products().Lines().empty());
    EXPECT_EQ(form.products().AutomaticReply("7;123"), "7;123;;;;");
}

} // namespace
