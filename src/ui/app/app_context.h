#pragma once

class AppState;
class AuthService;
class SoundService;

// The services every screen may use, handed from the root window down to each
// page. Pointers are never null; nothing here is owned.
struct AppContext {
    AppState* state = nullptr;
    SoundService* sound = nullptr;
    AuthService* auth = nullptr;
};
