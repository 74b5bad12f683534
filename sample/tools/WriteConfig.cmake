# Writes config.ini beside the program from the template, unless it exists (the program and the
# player change it afterwards).
if(NOT EXISTS ${CONFIG})
  set(ALDANE_DATA_DIR ${DATA_DIR})
  configure_file(${TEMPLATE} ${CONFIG} @ONLY NEWLINE_STYLE CRLF)
endif()
