#pragma once

#include <cstdint>
#include <optional>

namespace settings {

// The search systems that [Sistema_Pesquisa] Tipo chooses between, by their stored number.
enum class SearchSystem : std::uint8_t { Table = 0, Relay = 1, Web = 2, Database = 3 };

// The stored number of system.
constexpr std::uint8_t TipoOf(SearchSystem system) {
    return static_cast<std::uint8_t>(system);
}

// The system that answers the codes for a stored Tipo: 0, 1 and 3 their own; 2 and every
// other value the web search.
constexpr SearchSystem DispatchedSystem(std::uint8_t tipo) {
    switch (tipo) {
    case TipoOf(SearchSystem::Table):
        return SearchSystem::Table;
    case TipoOf(SearchSystem::Relay):
        return SearchSystem::Relay;
    case TipoOf(SearchSystem::Database):
        return SearchSystem::Database;
    default:
        return SearchSystem::Web;
    }
}

// The system that a stored Tipo names exactly, whose keys the file and the window keep;
// nullopt for any other value (which keeps none of them).
constexpr std::optional<SearchSystem> NamedSystem(int tipo) {
    if (tipo < TipoOf(SearchSystem::Table) || tipo > TipoOf(SearchSystem::Database)) {
        return std::nullopt;
    }
    return static_cast<SearchSystem>(tipo);
}

} // namespace settings
