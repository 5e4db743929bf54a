#include "core/state/state_storage.h"

StateStorage::~StateStorage() = default;
