# The compiled web client, embedded into the executable (see backend/framework/http).
set(WEBFS_CPP "")
