# Where the game finds its high-score service and the key it signs entries with: written here once, for the
# generated header (ServiceDefaults.h) that the game, the client library and the service read, and for the
# service package's key file.
set(TOP10_DEFAULT_LISTEN "127.0.0.1:47310")
set(TOP10_TABLE_URL "http://${TOP10_DEFAULT_LISTEN}/skarvel3d/top10.txt")
set(TOP10_ENTRIES_URL "http://${TOP10_DEFAULT_LISTEN}/skarvel3d/entries")
set(TOP10_SIGNING_KEY "Sk3D-7f2a9c41e8b05d36-Tolm5")
set(TOP10_SERVER_VARIABLE "ITOP10_SERVER")
