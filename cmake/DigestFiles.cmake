# Script mode: writes into OUT the C++ string
# quillon::resources::carried_data_digest, the SHA-256 of one line
# "<file name> <SHA-256 of its bytes>\n" for each file of FILES ('|' between
# them), in the order given. Only names count, not folders, so every build
# tree that carries the same bytes has the same digest.
string(REPLACE "|" ";" files "${FILES}")
set(lines "")
foreach(file IN LISTS files)
  file(SHA256 "${file}" hash)
  get_filename_component(name "${file}" NAME)
  string(APPEND lines "${name} ${hash}\n")
endforeach()
string(SHA256 digest "${lines}")
file(WRITE "${OUT}.new"
     "namespace quillon::resources {\nextern const char carried_data_digest[] = \"${digest}\";\n}\n")
# Unchanged data leaves the file, and what is built from it, as it was.
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
