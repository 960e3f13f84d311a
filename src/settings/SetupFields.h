#pragma once

#include <string>

// The nine fields of the terminal network setup, named after the boxes of the UDP tab,
// as Windows-1252 text exactly as typed.
struct SetupFields {
    std::string edMac;         // MAC address of the terminal's board, 12 hexadecimal digits
    std::string edIPLocal;     // the terminal's own address
    std::string edPortaLocal;  // the terminal's own port
    std::string cbIPRemoto;    // this computer's address, where the terminal connects
    std::string edPortaRemota; // the port the terminal connects to
    std::string edMask;        // network mask
    std::string edGateway;     // gateway address
    std::string edSSID;        // wireless network name
    std::string edSenha;       // wireless network password: never logged nor stored
};
