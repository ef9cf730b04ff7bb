// A game session over a server connection.
#include "client/game/game_session.h"
#include "client/net/connection.h"

namespace quervel {

GameSession new_game_session(Connection connection) {
    GameSession session = new_game_session(std::move(connection.outgoing), std::move(connection.incoming));
    session.connection_lost = connection.connection_lost;
    return session;
}

}  // namespace quervel
