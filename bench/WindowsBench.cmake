# The Windows build's reference for the start-up benchmark under Wine (bench/run-wine-startup): the
# smallest JUCE window, built the same way as the hub.
juce_add_gui_app(EmptyJuceWindow PRODUCT_NAME "Empty Juce Window" VERSION 1.0.0)
target_sources(EmptyJuceWindow PRIVATE "${CMAKE_CURRENT_LIST_DIR}/EmptyJuceWindow.cpp")
target_link_libraries(EmptyJuceWindow PRIVATE juce_shared)
