// The resources of the executable: made findable by id before anything looks them up.
#pragma once

// Registers every resource of the program; call once at start-up.
void RegisterAppResources();
