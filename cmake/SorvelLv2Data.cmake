# Run as a script after the framework's helper has written the LV2 bundle's
# dsp.ttl (cmake -D TTL=path/dsp.ttl -P SorvelLv2Data.cmake): removes the
# maker's homepage and mailbox when they are empty IRIs ("<>"), which an LV2
# host would resolve against the file itself.
if(NOT TTL OR NOT EXISTS "${TTL}")
    message(FATAL_ERROR "SorvelLv2Data.cmake: no dsp.ttl at '${TTL}'")
endif()
file(READ "${TTL}" _text)
string(REGEX REPLACE "\t*foaf:(homepage|mbox) <> ;\n" "" _cleaned "${_text}")
if(NOT _cleaned STREQUAL _text)
    file(WRITE "${TTL}" "${_cleaned}")
endif()
