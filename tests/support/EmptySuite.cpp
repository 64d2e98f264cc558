// Keeps a test executable linkable while its folder is being filled.
