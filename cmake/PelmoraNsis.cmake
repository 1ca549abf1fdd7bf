# Runs makensis on the staged programs (cmake -P, from PelmoraWindowsPackage.cmake), with the
# installed size Windows shows under "Apps".
file(SIZE ${STAGE}/pelmora.exe a)
file(SIZE ${STAGE}/pelmora-cli.exe b)
math(EXPR kb "(${a} + ${b}) / 1024")
execute_process(
  COMMAND ${MAKENSIS} -V2 -DVERSION=${VERSION} -DBINDIR=${STAGE} -DICON=${ICON}
          -DOUTFILE=${OUTFILE} -DSIZE_KB=${kb} ${NSI}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makensis failed")
endif()
